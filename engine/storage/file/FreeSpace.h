// What the disk page manager asks of a dossier file's free-space maps (TFVDFreeSpace): a page
// to use, a page given back, and whether a page number is a map page no one may free. The
// free-space manager (DatabaseFreeSpaceManager.h) is the one implementation; the page manager
// holds it through this face and makes it with NewDatabaseFreeSpaceManager.
#pragma once

#include <cstdint>
#include <memory>

namespace fvd {

class TFVDDiskPageManager;

class TFVDFreeSpace {
public:
    virtual ~TFVDFreeSpace() = default;
    // A page number now marked in use. DesiredStartPageNo is ignored.
    virtual int32_t GetPage(int32_t DesiredStartPageNo = -1) = 0;
    // Marks the page free; may shrink the file.
    virtual void FreePage(int32_t PageNo) = 0;
    // Raises "Cannot delete PFS or EAM page" for a system page.
    virtual void CheckPageNoForSystemPages(int32_t PageNo) const = 0;
};

// The free-space maps of the file aPageManager has open (DatabaseFreeSpaceManager.cpp).
std::unique_ptr<TFVDFreeSpace> NewDatabaseFreeSpaceManager(TFVDDiskPageManager* aPageManager);

}  // namespace fvd
