/*
 * Implements the page store behind a temporary table's B-tree indexes. AddPage takes the lowest
 * released number or a fresh one. Pages numbered below the memory budget keep a frame in FFrames
 * until removed, while higher ones are written to the spill file and hold a frame only while
 * pinned. GetPage pins through Pin, PutPage unpins and writes a dirty file page back, and
 * RemovePage returns the number to the free heap. Every AddPage or GetPage needs a matching
 * PutPage, because the pin count decides when a file frame is dropped and whether a page may be
 * removed.
 */
#include "engine/access/cursors/TemporaryPageManager.h"

#include <algorithm>
#include <functional>

#include "engine/storage/base/FVDException.h"

namespace fvd {

TFVDTemporaryPageManager::TFVDTemporaryPageManager(bool DisableTempFiles, int64_t maxMemoryPageCount)
    : FDisableTempFiles(DisableTempFiles),
      FMaxMemoryPageCount(maxMemoryPageCount >= 0 ? maxMemoryPageCount : AvailablePhysicalMemory() / 10 / kPageSize) {}

TFVDBTreePageSource::Page TFVDTemporaryPageManager::AddPage(int32_t) {
    int32_t pageNo;
    if (!FFreePages.empty()) {
        // std::greater makes the heap a min-heap, so pop_heap moves the smallest released number
        // to the back, where it is taken.
        std::pop_heap(FFreePages.begin(), FFreePages.end(), std::greater<>());
        pageNo = FFreePages.back();
        FFreePages.pop_back();
    } else {
        pageNo = FAllocatedPageCount++;
        FAllocatedPageMap.resize(size_t(FAllocatedPageCount), false);
    }
    auto frame = std::make_unique<Frame>();
    frame->PageNo = pageNo;
    frame->Data.assign(kPageSize, 0);
    frame->Pins = 1;
    // A page's place is fixed by its number, so a reused number below the budget is a memory page
    // again even after the table has spilled.
    frame->InFile = IsFilePage(pageNo);
    if (frame->InFile) {
        if (!FTempPageFile) FTempPageFile = std::make_unique<TFVDSpillFile>();
        // The zeroed page is written at once, so the file covers this offset and a later Pin of
        // the unpinned page can read it back.
        if (!FTempPageFile->WriteAt(int64_t(pageNo) * kPageSize, frame->Data.data(), kPageSize))
            throw EFVDException(native::StreamWriteFailed);
    }
    FAllocatedPageMap[size_t(pageNo)] = true;
    ++FPageCount;
    Page page{pageNo, frame->Data.data(), frame.get()};
    FFrames[pageNo] = std::move(frame);
    return page;
}

TFVDTemporaryPageManager::Frame& TFVDTemporaryPageManager::Pin(int32_t pageNo) {
    if (pageNo < 0 || pageNo >= FAllocatedPageCount || !FAllocatedPageMap[size_t(pageNo)])
        throw EFVDException(native::PageAllocationNotReleased);
    auto it = FFrames.find(pageNo);
    if (it == FFrames.end()) {
        // A file page that nobody holds: read it in for the length of the pin.
        auto frame = std::make_unique<Frame>();
        frame->PageNo = pageNo;
        frame->Data.resize(kPageSize);
        frame->InFile = true;
        if (!FTempPageFile || !FTempPageFile->ReadAt(int64_t(pageNo) * kPageSize, frame->Data.data(), kPageSize))
            throw EFVDException(native::InvalidPointer);
        it = FFrames.emplace(pageNo, std::move(frame)).first;
    }
    it->second->Pins++;
    return *it->second;
}

TFVDBTreePageSource::Page TFVDTemporaryPageManager::GetPage(int32_t, int32_t pageNo) {
    Frame& frame = Pin(pageNo);
    return Page{pageNo, frame.Data.data(), &frame};
}

void TFVDTemporaryPageManager::PutPage(const Page& page, bool dirty) {
    auto* frame = static_cast<Frame*>(page.Handle);
    if (frame->InFile && dirty &&
        !FTempPageFile->WriteAt(int64_t(frame->PageNo) * kPageSize, frame->Data.data(), kPageSize))
        throw EFVDException(native::StreamWriteFailed);
    // Memory frames stay in FFrames at zero pins; only a file frame is dropped, and its data stays
    // in the file.
    if (--frame->Pins == 0 && frame->InFile) FFrames.erase(frame->PageNo);
}

void TFVDTemporaryPageManager::RemovePage(int32_t, int32_t pageNo) {
    if (pageNo < 0 || pageNo >= FAllocatedPageCount || !FAllocatedPageMap[size_t(pageNo)])
        throw EFVDException(native::PageAllocationNotReleased);
    auto it = FFrames.find(pageNo);
    if (it != FFrames.end()) {
        // A pinned page cannot be removed; an unpinned file page has no frame, so only its number
        // is freed.
        if (it->second->Pins != 0) throw EFVDException(native::CannotRemoveUsedPage);
        FFrames.erase(it);
    }
    FAllocatedPageMap[size_t(pageNo)] = false;
    --FPageCount;
    FFreePages.push_back(pageNo);
    std::push_heap(FFreePages.begin(), FFreePages.end(), std::greater<>());
}

}  // namespace fvd
