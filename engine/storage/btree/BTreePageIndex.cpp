/*
 * Keeps one B-tree entry per page, keyed by the page number, with a 16-bit counter as the entry's
 * reference; the two subclasses decide through Accepts how much a counter may still take. Every
 * operation goes through Tree(), which builds a fresh TFVDBTree view over the shared page source
 * and root, so CreateIndex or OpenIndex must come first and DropIndex closes the index again.
 * Counters grow through AddToCounter and shrink or vanish through SetCounter. A counter of 0 is
 * not stored, because the entry is deleted instead. The record subclass also sums counters in leaf
 * order to map record numbers to a page and a rank on it.
 */
#include "engine/storage/btree/BTreePageIndex.h"

#include <cstring>

#include "engine/storage/btree/BTreePageManagerSource.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// The page number's four bytes in native byte order, used as the tree's key.
struct PageKey {
    uint8_t Bytes[4];
    explicit PageKey(int32_t pageNo) { std::memcpy(Bytes, &pageNo, 4); }
};

struct Counter {
    uint8_t Bytes[2];
    // Only the low 16 bits are kept, so 65537 would be stored as 1.
    explicit Counter(int32_t v) { uint16_t c = uint16_t(v); std::memcpy(Bytes, &c, 2); }
};

int32_t LoadPageNo(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
// Widens an unsigned 16-bit value, so results lie in 0..65535.
int32_t LoadCounter(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }

constexpr int32_t kMaxCounter = 0xFFFF;

}  // namespace

// FOwnSource is declared before LPageManager, so the adapter exists by the time the reference
// binds to it.
TFVDBTreePageIndex::TFVDBTreePageIndex(TFVDPageManager& pageManager)
    : FOwnSource(std::make_unique<TFVDBTreePageManagerSource>(pageManager)), LPageManager(*FOwnSource) {}

// FOwnSource stays empty here and the caller's source is used directly.
TFVDBTreePageIndex::TFVDBTreePageIndex(TFVDBTreePageSource& pages) : LPageManager(pages) {}

TFVDBTreePageIndex::~TFVDBTreePageIndex() = default;

TFVDBTree TFVDBTreePageIndex::Tree() {
    // A root of -1 means the index is closed: never created or opened, or dropped. Every operation
    // that needs the tree fails here in that state.
    if (FRootPageNo < 0) throw EFVDException(native::IndexInvalidPageNumber_20071);
    return TFVDBTree(LPageManager, FKeyRef, FRootPageNo);
}

void TFVDBTreePageIndex::CreateIndex(int32_t sessionID) {
    FRootPageNo = TFVDBTree::InitAsRoot(LPageManager, sessionID, FKeyRef);
}

void TFVDBTreePageIndex::OpenIndex(int32_t rootPageNo) {
    if (rootPageNo < 0) throw EFVDException(native::IndexInvalidPageNumber_20100);
    FRootPageNo = rootPageNo;
}

void TFVDBTreePageIndex::DropIndex(int32_t sessionID) {
    Tree().FreeAllPages(sessionID, false);
    // The root is cleared only after FreeAllPages returns, so a throw during freeing leaves the
    // index open on its old root.
    FRootPageNo = -1;
}

void TFVDBTreePageIndex::EmptyIndex(int32_t sessionID) { Tree().FreeAllPages(sessionID, true); }

void TFVDBTreePageIndex::CheckIntegrity(int32_t sessionID) { Tree().CheckIntegrity(sessionID); }

bool TFVDBTreePageIndex::FindPage(int32_t sessionID, int32_t pageNo, TFVDKeyPath& path, int32_t& counter) {
    PageKey key(pageNo);
    TFVDBTree tree = Tree();
    // On a miss, path and counter are left as they were; AddToCounter relies on its own counter
    // staying 0.
    if (!tree.FindEntry(sessionID, {key.Bytes}, path)) return false;
    std::vector<uint8_t> ref;
    tree.GetEntry(sessionID, path, nullptr, &ref);
    counter = LoadCounter(ref.data());
    return true;
}

int32_t TFVDBTreePageIndex::GetCounter(int32_t sessionID, int32_t pageNo) {
    TFVDKeyPath path;
    int32_t counter;
    return FindPage(sessionID, pageNo, path, counter) ? counter : -1;
}

void TFVDBTreePageIndex::AddToCounter(int32_t sessionID, int32_t pageNo, int32_t amount) {
    if (pageNo < 0) throw EFVDException(native::InvalidPageNumber_20104);
    if (amount <= 0 || amount > kMaxCounter) throw EFVDException(native::IndexInvalidParams);
    TFVDKeyPath path;
    int32_t counter = 0;
    bool listed = FindPage(sessionID, pageNo, path, counter);
    // A page not yet listed is checked as if its counter were 0, so amount alone must fit. Example
    // with a record limit of 10: a page at 9 taking 1 becomes 10, while taking 2 raises page full.
    if (!Accepts(counter, amount)) throw EFVDException(native::DataItemPageFull);
    if (listed) {
        SetCounter(sessionID, path, pageNo, counter, counter + amount);
    } else {
        PageKey key(pageNo);
        Counter ref(amount);
        // A new page enters with amount as its counter and no full key.
        Tree().InsertLeafEntry(sessionID, {key.Bytes, nullptr, ref.Bytes, 0});
    }
}

void TFVDBTreePageIndex::SetCounter(int32_t sessionID, const TFVDKeyPath& path, int32_t pageNo, int32_t oldCounter,
                                    int32_t newCounter) {
    TFVDBTree tree = Tree();
    // A zero counter removes the entry. The delete matches on the key and on the old counter as
    // reference, so oldCounter must equal the stored value.
    if (newCounter == 0) {
        PageKey key(pageNo);
        Counter ref(oldCounter);
        if (!tree.DeleteLeafEntry(sessionID, {key.Bytes, nullptr, ref.Bytes, 0}))
            throw EFVDException(native::IndexCannotDeleteEntry_20250);
        return;
    }
    Counter ref(newCounter);
    // The key is unchanged, so rewriting only the reference at path keeps the tree's order.
    tree.UpdateReference(sessionID, path, ref.Bytes);
}

int32_t TFVDBTreePageIndex::FindPageWithRoom(int32_t sessionID, int32_t amount) {
    int32_t found = -1;
    int32_t lastLeaf = -1;
    TFVDBTree tree = Tree();
    // Walks back from the last leaf. The callback always returns false, so only that leaf is read,
    // from its highest page number down.
    tree.ForEachLeaf(sessionID, false, [&](int32_t leafNo, TFVDBTreePage& page, TFVDBTreePin&) {
        lastLeaf = leafNo;
        for (int i = page.EntryCount() - 1; i >= 0 && found < 0; --i)
            if (Accepts(LoadCounter(page.Reference(i)), amount)) found = LoadPageNo(page.Key(i));
        return false;
    });
    if (found >= 0) return found;
    // Then reads only the first leaf, forwards. With a single leaf, that leaf is both first and
    // last, and the check below keeps it from being scanned twice.
    tree.ForEachLeaf(sessionID, true, [&](int32_t leafNo, TFVDBTreePage& page, TFVDBTreePin&) {
        if (leafNo == lastLeaf) return false;  // already seen
        for (int i = 0; i < page.EntryCount() && found < 0; ++i)
            if (Accepts(LoadCounter(page.Reference(i)), amount)) found = LoadPageNo(page.Key(i));
        return false;
    });
    // -1 also when only a middle leaf has room, since middle leaves are never read.
    return found;
}

int32_t TFVDBTreePageIndex::NeighbourPage(int32_t sessionID, int32_t pageNo, bool above) {
    PageKey key(pageNo);
    TFVDKeyPath path;
    TFVDBTree tree = Tree();
    // The above flag sets both the search direction and the strict condition, so the result is the
    // nearest listed page on that side.
    if (!tree.FindByCondition(sessionID, above, path, above ? scAbove : scBelow, {key.Bytes})) return -1;
    std::vector<uint8_t> found;
    tree.GetEntry(sessionID, path, &found, nullptr);
    return LoadPageNo(found.data());
}

int32_t TFVDBTreePageIndex::EdgePage(int32_t sessionID, bool last) {
    std::vector<uint8_t> key;
    TFVDBTree tree = Tree();
    // Returns -1 on an empty tree; otherwise the page number is read back from the edge entry's
    // key bytes.
    bool any = last ? tree.GetLastEntry(sessionID, &key, nullptr) : tree.GetFirstEntry(sessionID, &key, nullptr);
    return any ? LoadPageNo(key.data()) : -1;
}

// ---- record pages ----------------------------------------------------------------------

TFVDBTreeRecordPageIndex::TFVDBTreeRecordPageIndex(TFVDPageManager& pageManager, int32_t maxRecordsOnPage)
    : TFVDBTreePageIndex(pageManager), FMaxRecordsOnPage(maxRecordsOnPage) {}

TFVDBTreeRecordPageIndex::TFVDBTreeRecordPageIndex(TFVDBTreePageSource& pages, int32_t maxRecordsOnPage)
    : TFVDBTreePageIndex(pages), FMaxRecordsOnPage(maxRecordsOnPage) {}

bool TFVDBTreeRecordPageIndex::Accepts(int32_t counter, int32_t amount) const {
    // Example with FMaxRecordsOnPage 10: counter 9 accepts 1 (10 <= 10) but not 2.
    return counter + amount <= FMaxRecordsOnPage;
}

int32_t TFVDBTreeRecordPageIndex::FindPageForNewRecord(int32_t sessionID) { return FindPageWithRoom(sessionID, 1); }

void TFVDBTreeRecordPageIndex::AddRecord(int32_t sessionID, int32_t pageNo, int32_t addCount) {
    AddToCounter(sessionID, pageNo, addCount);
}

void TFVDBTreeRecordPageIndex::DeleteRecord(int32_t sessionID, int32_t pageNo, int32_t newItemCount) {
    TFVDKeyPath path;
    int32_t counter;
    // The page must already be listed, because SetCounter needs its stored counter to delete the
    // entry when newItemCount is 0.
    if (!FindPage(sessionID, pageNo, path, counter)) throw EFVDException(native::InvalidPageNumber_20119);
    if (newItemCount < 0 || newItemCount > FMaxRecordsOnPage) throw EFVDException(native::IndexInvalidParams);
    SetCounter(sessionID, path, pageNo, counter, newItemCount);
}

void TFVDBTreeRecordPageIndex::GetRecordByRecNo(int32_t sessionID, int64_t recNo, int32_t& pageNo,
                                                int32_t& rankOnPage) {
    if (recNo < 1) throw EFVDException(native::IndexInvalidParams);
    int64_t before = 0;
    pageNo = -1;
    Tree().ForEachLeaf(sessionID, true, [&](int32_t, TFVDBTreePage& page, TFVDBTreePin&) {
        for (int i = 0; i < page.EntryCount(); ++i) {
            int32_t count = LoadCounter(page.Reference(i));
            // Trace with counters 3 and 5 and recNo 5: on the first entry 0 + 3 > 4 fails, so
            // before becomes 3; on the second entry 3 + 5 > 4 holds. Entries with count 0 are
            // passed over by the same test.
            if (before + count > recNo - 1) {
                pageNo = LoadPageNo(page.Key(i));
                // Continuing the trace: rank 5 - 1 - 3 = 1 on the second page.
                rankOnPage = int32_t(recNo - 1 - before);
                return false;
            }
            before += count;
        }
        return true;
    });
    // pageNo stays -1 when recNo is above the sum of all counters, and rankOnPage is then left
    // untouched.
    if (pageNo < 0) throw EFVDException(native::RecNoBeyondRecordCount_20075);
}

// Sums the counters of the pages listed before pageNo. Example with counters 3 and 5: rank 1 on
// the second page gives 3 + 1 + 1 = 5. rankOnPage is not checked against the page's counter.
int64_t TFVDBTreeRecordPageIndex::GetRecNoByRecord(int32_t sessionID, int32_t pageNo, int32_t rankOnPage) {
    int64_t before = 0;
    bool found = false;
    Tree().ForEachLeaf(sessionID, true, [&](int32_t, TFVDBTreePage& page, TFVDBTreePin&) {
        for (int i = 0; i < page.EntryCount(); ++i) {
            if (LoadPageNo(page.Key(i)) == pageNo) {
                found = true;
                return false;
            }
            before += LoadCounter(page.Reference(i));
        }
        return true;
    });
    if (!found) throw EFVDException(native::InvalidPageNumber_20120);
    return before + rankOnPage + 1;
}

int64_t TFVDBTreeRecordPageIndex::Validate(int32_t sessionID) {
    TFVDBTree tree = Tree();
    tree.CheckIntegrity(sessionID);
    int64_t total = 0;
    tree.ForEachLeaf(sessionID, true, [&](int32_t, TFVDBTreePage& page, TFVDBTreePin&) {
        for (int i = 0; i < page.EntryCount(); ++i) total += LoadCounter(page.Reference(i));
        return true;
    });
    return total;
}

// ---- BLOB pages ------------------------------------------------------------------------

TFVDBTreeBlobPageIndex::TFVDBTreeBlobPageIndex(TFVDPageManager& pageManager) : TFVDBTreePageIndex(pageManager) {}

TFVDBTreeBlobPageIndex::TFVDBTreeBlobPageIndex(TFVDBTreePageSource& pages) : TFVDBTreePageIndex(pages) {}

bool TFVDBTreeBlobPageIndex::Accepts(int32_t counter, int32_t amount) const {
    // Example with a page data size of 4000: counter plus amount must stay below 3998, so a page
    // at 3990 takes at most 7 more bytes.
    return counter + amount < int32_t(LPageManager.PageDataSize()) - 2;
}

int32_t TFVDBTreeBlobPageIndex::FindPageForNewBlob(int32_t sessionID, int32_t blobSize) {
    if (blobSize <= 0) throw EFVDException(native::IndexInvalidParams);
    return FindPageWithRoom(sessionID, blobSize);
}

void TFVDBTreeBlobPageIndex::AddBlob(int32_t sessionID, int32_t blobSize, int32_t pageNo) {
    AddToCounter(sessionID, pageNo, blobSize);
}

void TFVDBTreeBlobPageIndex::DeleteBlob(int32_t sessionID, int32_t blobSize, int32_t pageNo) {
    TFVDKeyPath path;
    int32_t counter;
    if (!FindPage(sessionID, pageNo, path, counter)) throw EFVDException(native::InvalidPageNumber_20121);
    // An empty listed page has nothing left to subtract from.
    if (counter == 0) throw EFVDException(native::IndexPageEmpty);
    // A larger amount than the page holds would wrap the counter: the page's entries and
    // the index disagree, which the caller must hear about rather than store.
    if (blobSize <= 0 || blobSize > counter) throw EFVDException(native::IndexInvalidParams);
    // Reaching exactly 0 removes the page through SetCounter.
    SetCounter(sessionID, path, pageNo, counter, counter - blobSize);
}

}  // namespace fvd
