// Helpers for the BLOB store tests: a dossier file in a private folder with its page
// manager, and a BLOB page index kept in a map with the acceptance rule of the real one.
#pragma once

#include "engine/storage/blobs/BlobPageIndex.h"
#include "engine/storage/file/DiskPageManager.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace fvd::testing {

class MapBlobPageIndex : public BlobPageIndex {
public:
    explicit MapBlobPageIndex(int32_t dataSize) : FDataSize(dataSize) {}
    int32_t FindPageForNewBlob(int32_t, int32_t size) override {
        for (auto it = FPages.rbegin(); it != FPages.rend(); ++it)
            if (it->second + size < FDataSize - 2) return it->first;
        return -1;
    }
    void AddBlob(int32_t, int32_t size, int32_t page) override { FPages[page] += size; }
    void DeleteBlob(int32_t, int32_t size, int32_t page) override {
        if ((FPages[page] -= size) <= 0) FPages.erase(page);
    }
    int32_t GetBlobPageAllocatedSpace(int32_t, int32_t page) override {
        auto it = FPages.find(page);
        return it == FPages.end() ? -1 : it->second;
    }
    void CreateIndex(int32_t) override { FPages.clear(); }
    void OpenIndex(int32_t) override {}
    void EmptyIndex(int32_t) override { FPages.clear(); }
    void DropIndex(int32_t) override { FPages.clear(); dropped = true; }
    int32_t RootPageNo() const override { return -1; }

    std::map<int32_t, int32_t> FPages;
    bool dropped = false;

private:
    int32_t FDataSize;
};

class DossierFile {
public:
    explicit DossierFile(uint16_t pageSize = 4096) {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("fvd_blob_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(dir);
        pm = std::make_unique<TFVDDiskPageManager>();
        pm->CreateAndOpenDatabase((dir / "test.fvd").string(), "", pageSize);
    }
    ~DossierFile() {
        pm->CancelChanges(0);
        pm->CloseDatabase();
        pm.reset();
        std::filesystem::remove_all(dir);
    }
    // Whether the page is released on disk (after a commit): marked free, or cut off when
    // the file shrank.
    bool IsReleased(int32_t pageNo) {
        if (pageNo >= pm->PageCount()) return true;
        TFVDPage* p = pm->GetPage(0, pageNo, false, kAnyPageType);
        bool released = p->State() == kReleasedPageState;
        pm->PutPage(p);
        return released;
    }

    std::filesystem::path dir;
    std::unique_ptr<TFVDDiskPageManager> pm;
};

}  // namespace fvd::testing
