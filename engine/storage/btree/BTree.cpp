/*
 * Keeps a B-tree of fixed-size entries in pages pinned from a TFVDBTreePageSource. Leaf entries
 * are a short key followed by a reference. Node entries are a short key followed by a 4-byte child
 * page number. Pages on each level are chained by left and right page numbers. Descend fills a
 * TFVDKeyPath with one page, entry and entry count per level, root first; Next, Prior, Settle, the
 * Get and Update methods, insertion and deletion all work from such a path. Short-key ties are
 * settled through full keys from the optional full-key source or a child's first leaf entry, and
 * splits and collapses keep the root on its page number.
 */
#include "engine/storage/btree/BTree.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Always throws; callers pass entryNo -1 when the fault concerns the page as a whole rather than
// one entry.
void ThrowIntegrity(int32_t pageNo, int entryNo) { throw EFVDException(native::IndexIntegrityError, pageNo, entryNo); }

}  // namespace

// a <= b as far as short keys tell: a tie on a truncated part leaves the order open.
bool TFVDBTree::ShortKeysOrdered(const uint8_t* a, const uint8_t* b) const {
    // A non-null full key with no getter makes CompareKeys stop at the first such tie.
    int c = FKeyRef.CompareKeys(a, a, b, {});
    // An undecided result counts as ordered, because a tie on a truncated part cannot prove the
    // keys out of order, so the integrity check does not fail on it.
    return c <= 0 || c == TFVDBTreeKeyRef::kUndecided;
}

// FFullKeys may be null; then CompareKeyOnly has no getter, and ties beyond the short key are
// treated as equal.
TFVDBTree::TFVDBTree(TFVDBTreePageSource& pages, const TFVDBTreeKeyRef& keyRef, int32_t rootPageNo,
                     TFVDBTreeFullKeySource* fullKeys)
    : FPages(pages), FKeyRef(keyRef), FRootPageNo(rootPageNo), FFullKeys(fullKeys),
      FDataSize(pages.PageDataSize()) {}

// Creates an empty root leaf and returns its page number, which is the rootPageNo a TFVDBTree is
// then built with; root splits and Collapse keep the root on this page number.
int32_t TFVDBTree::InitAsRoot(TFVDBTreePageSource& pages, int32_t sessionID, const TFVDBTreeKeyRef& keyRef) {
    TFVDBTreePin pin(pages, pages.AddPage(sessionID));
    TFVDBTreePage page(pin.Data(), pages.PageDataSize(), keyRef.FReferenceSize);
    page.Init(true, true, keyRef.FShortKeySize);
    pin.MarkDirty();
    return pin.PageNo();
}

// Negative page numbers are rejected before the page source is asked, and every page read through
// here has its header checked by CheckShape, so later code can take KeyPrefixSize as the short key
// size.
TFVDBTreePin TFVDBTree::Pin(int32_t sessionID, int32_t pageNo) {
    if (pageNo < 0) throw EFVDException(native::IndexInvalidPageNumber_20070);
    TFVDBTreePin pin(FPages, FPages.GetPage(sessionID, pageNo));
    TFVDBTreePage page = View(pin);
    CheckShape(pageNo, page);
    return pin;
}

// Throws an integrity error for the whole page when the header disagrees with the tree's layout:
// malformed, a key prefix size other than FShortKeySize, or no keys.
void TFVDBTree::CheckShape(int32_t pageNo, const TFVDBTreePage& page) const {
    // Suffixes and a page prefix are never written: a page carrying them is not ours.
    if (page.IsMalformed() || page.KeyPrefixSize() != FKeyRef.FShortKeySize || !page.HasKeys() ||
        page.HasSuffixes() || page.PagePrefixSize() != 0)
        ThrowIntegrity(pageNo, -1);
}

// The view only wraps pin.Data(); the code below stops using a view once its pin is released.
TFVDBTreePage TFVDBTree::View(TFVDBTreePin& pin) const {
    return TFVDBTreePage(pin.Data(), FDataSize, FKeyRef.FReferenceSize);
}

// ---- comparisons -----------------------------------------------------------------------

int TFVDBTree::CompareKeyOnly(int32_t sessionID, const TFVDBTreeSearchKey& k, const uint8_t* key,
                              const uint8_t* ref) {
    // A tie that cannot be settled would put the entry at a guessed place: refuse instead.
    auto readFull = [&]() -> const uint8_t* {
        // FFullKeyBuffer is a member reused by every read, so the returned pointer holds its bytes
        // only until the next full-key read through this tree.
        FFullKeyBuffer.resize(FKeyRef.FFullKeySize);
        if (!FFullKeys->GetFullKey(sessionID, ref, FFullKeyBuffer.data()))
            throw EFVDException(native::CannotRetrieveRecordIndex);
        return FFullKeyBuffer.data();
    };
    // Without a full-key source or a reference the getter stays empty, so CompareKeys can stop on
    // a truncated tie and report it as undecided.
    TFVDFullKeyGetter getter;
    if (FFullKeys && ref) getter = TFVDFullKeyGetter(readFull);
    int c = FKeyRef.CompareKeys(k.ShortKey, k.FullKey, key, getter, k.FieldCount);
    // Undecided is reported as a tie, so callers order such entries as equal keys.
    return c == TFVDBTreeKeyRef::kUndecided ? 0 : c;
}

// Orders the search key against a leaf entry; an equal key without a reference falls
// before (mFirst) or after (mLast) every equal entry, so searches never stop on a tie.
int TFVDBTree::CompareLeaf(int32_t sessionID, const TFVDBTreeSearchKey& k, Mode mode, const uint8_t* key,
                           const uint8_t* ref) {
    // Example: with no reference, mFirst makes every equal entry compare as -1, so a binary search
    // ends on the first equal entry; mLast makes them +1, so it ends just past the last one.
    int c = CompareKeyOnly(sessionID, k, key, ref);
    if (c != 0) return c;
    if (k.Reference) return FKeyRef.CompareReferences(k.Reference, ref);
    return mode == mLast ? 1 : -1;
}

// Orders the search key against node entry i (i >= 1). The node key is a lower bound of
// its child's subtree; when it ties with the search key, the child's first entry decides.
int TFVDBTree::CompareNode(int32_t sessionID, const TFVDBTreeSearchKey& k, Mode mode, TFVDBTreePage& node, int i) {
    // Node keys are compared without a getter: no reference is at hand to fetch a full key, so a
    // tie on the truncated part comes back undecided.
    int c = FKeyRef.CompareKeys(k.ShortKey, k.FullKey, node.Key(i), {}, k.FieldCount);
    if (c != 0 && c != TFVDBTreeKeyRef::kUndecided) return c;
    // An exact tie without a reference is settled by mode alone, with no child page read.
    if (c == 0 && !k.Reference) return mode == mLast ? 1 : -1;
    // Undecided, or tied with a reference: the child's first leaf entry carries a reference and a
    // full key can be fetched for it, so it decides the order.
    std::vector<uint8_t> first;
    SubtreeFirstEntry(sessionID, TFVDBTreeNodeController(node).GetChildPageNo(i), first);
    // An empty subtree is passed over by ordering the search key after it.
    if (first.empty()) return 1;
    return CompareLeaf(sessionID, k, mode, first.data(), first.data() + FKeyRef.FShortKeySize);
}

// Follows child 0 down to a leaf and copies its first entry (key then reference). An empty page at
// any level leaves entry empty. The level bound turns a child-link cycle into an
// InvalidIndexKeyPath error instead of an endless walk.
void TFVDBTree::SubtreeFirstEntry(int32_t sessionID, int32_t pageNo, std::vector<uint8_t>& entry) {
    for (int depth = 0; depth < TFVDKeyPath::kMaxLevels; ++depth) {
        TFVDBTreePin pin = Pin(sessionID, pageNo);
        TFVDBTreePage page = View(pin);
        if (page.EntryCount() == 0) { entry.clear(); return; }
        if (page.IsLeaf()) {
            entry.assign(page.Entry(0), page.Entry(0) + page.EntrySize());
            return;
        }
        pageNo = TFVDBTreeNodeController(page).GetChildPageNo(0);
    }
    throw EFVDException(native::InvalidIndexKeyPath);
}

// Fills the path from the root to the leaf position of k: an equal entry when k has a
// reference and it is there (returns true), else the first entry ordered after k.
bool TFVDBTree::Descend(int32_t sessionID, const TFVDBTreeSearchKey& k, Mode mode, TFVDKeyPath& path) {
    // One item is pushed per level, root first, so path.Leaf() ends up naming the leaf position.
    path.Clear();
    int32_t pageNo = FRootPageNo;
    for (;;) {
        TFVDBTreePin pin = Pin(sessionID, pageNo);
        TFVDBTreePage page = View(pin);
        int count = page.EntryCount();
        if (page.IsLeaf()) {
            // The search range is [0, count], so lo can end at count when k follows every entry of
            // this leaf; Settle moves such a past-the-end position onto the next leaf.
            int lo = 0, hi = count;
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                int c = CompareLeaf(sessionID, k, mode, page.Key(mid), page.Reference(mid));
                // A zero can only come when k has a reference equal to the entry's, since
                // CompareLeaf turns key ties without a reference into -1 or +1.
                if (c == 0) {
                    path.Push(pageNo, mid, count);
                    return true;
                }
                if (c > 0) lo = mid + 1; else hi = mid;
            }
            path.Push(pageNo, lo, count);
            return false;
        }
        // A node with no entries has no child to descend into.
        if (count == 0) ThrowIntegrity(pageNo, 0);
        // Entry 0's key is never compared: its child covers everything below entry 1's key.
        // Example: with count 3 and k between the keys of entries 1 and 2, mid 2 gives hi 2, mid 1
        // gives lo 2, and the descent goes into child 1.
        int lo = 1, hi = count;  // the first entry ordered after k
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (CompareNode(sessionID, k, mode, page, mid) >= 0) lo = mid + 1; else hi = mid;
        }
        path.Push(pageNo, lo - 1, count);
        pageNo = TFVDBTreeNodeController(page).GetChildPageNo(lo - 1);
    }
}

// ---- navigation ------------------------------------------------------------------------

bool TFVDBTree::EdgePosition(int32_t sessionID, TFVDKeyPath& path, bool last) {
    path.Clear();
    int32_t pageNo = FRootPageNo;
    for (;;) {
        TFVDBTreePin pin = Pin(sessionID, pageNo);
        TFVDBTreePage page = View(pin);
        int count = page.EntryCount();
        if (count == 0) {
            if (!page.IsLeaf()) ThrowIntegrity(pageNo, 0);
            path.Clear();
            return false;
        }
        int e = last ? count - 1 : 0;
        path.Push(pageNo, e, count);
        if (page.IsLeaf()) return true;
        pageNo = TFVDBTreeNodeController(page).GetChildPageNo(e);
    }
}

bool TFVDBTree::GetFirstPosition(int32_t sessionID, TFVDKeyPath& path) { return EdgePosition(sessionID, path, false); }
bool TFVDBTree::GetLastPosition(int32_t sessionID, TFVDKeyPath& path) { return EdgePosition(sessionID, path, true); }

// Works on a copy, so path is left unchanged when there is no next entry. It walks up from the
// leaf to the lowest level whose entry has a successor, steps it, then rebuilds every lower level
// along entry 0 of each child.
bool TFVDBTree::Next(int32_t sessionID, TFVDKeyPath& path) {
    if (path.IsEmpty()) throw EFVDException(native::IndexInvalidPosition_20099);
    TFVDKeyPath moved = path;
    for (int lvl = moved.Count - 1; lvl >= 0; --lvl) {
        TFVDBTreePin pin = Pin(sessionID, moved.Items[lvl].PageNo);
        TFVDBTreePage page = View(pin);
        int count = page.EntryCount();
        // Also covers an EntryNo that is past a page that shrank since the path was taken; the
        // counts are refreshed from the pages.
        if (moved.Items[lvl].EntryNo + 1 >= count) continue;
        moved.Items[lvl].EntryNo++;
        moved.Items[lvl].EntryCount = count;
        int32_t child = page.IsLeaf() ? -1 : TFVDBTreeNodeController(page).GetChildPageNo(moved.Items[lvl].EntryNo);
        pin.Release();
        for (int l = lvl + 1; l < moved.Count; ++l) {
            TFVDBTreePin cp = Pin(sessionID, child);
            TFVDBTreePage cpage = View(cp);
            if (cpage.EntryCount() == 0) ThrowIntegrity(child, 0);
            moved.Items[l] = {child, 0, cpage.EntryCount()};
            child = cpage.IsLeaf() ? -1 : TFVDBTreeNodeController(cpage).GetChildPageNo(0);
        }
        path = moved;
        return true;
    }
    return false;
}

// Mirror of Next over a copy: it steps the lowest level that has an earlier entry back, then
// rebuilds lower levels along the last entry of each child. Levels already at entry 0 are skipped
// without reading their page.
bool TFVDBTree::Prior(int32_t sessionID, TFVDKeyPath& path) {
    if (path.IsEmpty()) throw EFVDException(native::IndexInvalidPosition_20101);
    TFVDKeyPath moved = path;
    for (int lvl = moved.Count - 1; lvl >= 0; --lvl) {
        if (moved.Items[lvl].EntryNo - 1 < 0) continue;
        TFVDBTreePin pin = Pin(sessionID, moved.Items[lvl].PageNo);
        TFVDBTreePage page = View(pin);
        int count = page.EntryCount();
        // Clamps to the page's current size. Example: EntryNo 5 on a leaf now holding 3 entries
        // moves to 2, and a past-the-end position moves to the last entry.
        moved.Items[lvl].EntryNo = std::min(moved.Items[lvl].EntryNo - 1, count - 1);
        // Only an empty page clamps below 0; the search then moves up a level.
        if (moved.Items[lvl].EntryNo < 0) continue;
        moved.Items[lvl].EntryCount = count;
        int32_t child = page.IsLeaf() ? -1 : TFVDBTreeNodeController(page).GetChildPageNo(moved.Items[lvl].EntryNo);
        pin.Release();
        for (int l = lvl + 1; l < moved.Count; ++l) {
            TFVDBTreePin cp = Pin(sessionID, child);
            TFVDBTreePage cpage = View(cp);
            int n = cpage.EntryCount();
            if (n == 0) ThrowIntegrity(child, 0);
            moved.Items[l] = {child, n - 1, n};
            child = cpage.IsLeaf() ? -1 : TFVDBTreeNodeController(cpage).GetChildPageNo(n - 1);
        }
        path = moved;
        return true;
    }
    return false;
}

// A leaf position may stand just past a leaf's last entry: move it onto the next entry.
bool TFVDBTree::Settle(int32_t sessionID, TFVDKeyPath& path) {
    TFVDKeyPathItem& leaf = path.Leaf();
    if (leaf.EntryNo < leaf.EntryCount) return true;
    if (leaf.EntryCount == 0) return false;
    leaf.EntryNo = leaf.EntryCount - 1;
    return Next(sessionID, path);
}

// With a reference, only an exact key-and-reference match is found. Without one, the first entry
// whose key equals the search key is found.
bool TFVDBTree::FindEntry(int32_t sessionID, const TFVDBTreeSearchKey& key, TFVDKeyPath& path) {
    if (key.Reference) {
        if (Descend(sessionID, key, mFirst, path)) return true;
        path.Clear();
        return false;
    }
    return FindByCondition(sessionID, true, path, scEqual, key);
}

bool TFVDBTree::FindByCondition(int32_t sessionID, bool first, TFVDKeyPath& path, int condition,
                                const TFVDBTreeSearchKey& key) {
    TFVDBTreeSearchKey k = key;
    // With no reference, CompareLeaf never returns 0, so Descend always ends at a bound between
    // entries and its result can be ignored.
    k.Reference = nullptr;  // conditions are on keys alone
    // Sign of k against the leaf entry the path names. It is positive when the entry lies below k;
    // the entry's reference lets the full key be fetched.
    auto keyAt = [&](const TFVDKeyPath& p) {
        TFVDBTreePin pin = Pin(sessionID, p.Leaf().PageNo);
        TFVDBTreePage page = View(pin);
        return CompareKeyOnly(sessionID, k, page.Key(p.Leaf().EntryNo), page.Reference(p.Leaf().EntryNo));
    };
    // The first entry not below k (lower) or above k (upper), if any.
    auto bound = [&](Mode mode) { Descend(sessionID, k, mode, path); return Settle(sessionID, path); };
    // The entry before that bound, if any.
    auto beforeBound = [&](Mode mode) { Descend(sessionID, k, mode, path); return Prior(sessionID, path); };

    // For each condition, first picks the lowest matching entry and last the highest; entries
    // below k come before those equal to it, which come before those above it.
    bool found = false;
    switch (condition) {
    case scEqual:
        // Example: keys 1,2,2,3 and k 2 with last: Descend with mLast stops at key 3, Prior steps
        // to the second 2, and the check below confirms the key is equal.
        found = first ? bound(mFirst) : beforeBound(mLast);
        // A bound may land on a greater key, so equality is checked on the entry actually reached.
        found = found && keyAt(path) == 0;
        break;
    // Entries below k: the tree's first entry when it lies below k, or the entry just before the
    // first entry not below k.
    case scBelow:
        found = first ? GetFirstPosition(sessionID, path) && keyAt(path) > 0 : beforeBound(mFirst);
        break;
    // Entries above k: the first entry past every equal one, or the tree's last entry when it lies
    // above k.
    case scAbove:
        found = first ? bound(mLast) : GetLastPosition(sessionID, path) && keyAt(path) < 0;
        break;
    // Entries not above k: the tree's first entry when it is at most k, or the entry before the
    // first one above k.
    case scNotAbove:
        found = first ? GetFirstPosition(sessionID, path) && keyAt(path) >= 0 : beforeBound(mLast);
        break;
    // Entries not below k: the first entry not below k, or the tree's last entry when it is at
    // least k.
    case scNotBelow:
        found = first ? bound(mFirst) : GetLastPosition(sessionID, path) && keyAt(path) <= 0;
        break;
    default:
        throw EFVDException(native::IndexInvalidParams);
    }
    // Whenever nothing is found the path is cleared, so callers never keep a half-moved position.
    if (!found) path.Clear();
    return found;
}

// Either output may be null. The position is checked against the page as it is now, since a path
// can outlive changes to the tree. The key copied is KeyPrefixSize bytes, which CheckShape holds
// equal to the short key size.
void TFVDBTree::GetEntry(int32_t sessionID, const TFVDKeyPath& path, std::vector<uint8_t>* key,
                         std::vector<uint8_t>* reference) {
    if (path.IsEmpty()) throw EFVDException(native::IndexInvalidPosition_20103);
    TFVDBTreePin pin = Pin(sessionID, path.Leaf().PageNo);
    TFVDBTreePage page = View(pin);
    int e = path.Leaf().EntryNo;
    if (!page.IsLeaf() || e < 0 || e >= page.EntryCount()) throw EFVDException(native::IndexInvalidPosition_20107);
    if (key) key->assign(page.Key(e), page.Key(e) + page.KeyPrefixSize());
    if (reference) reference->assign(page.Reference(e), page.Reference(e) + page.ReferenceSize());
}

bool TFVDBTree::GetFirstEntry(int32_t sessionID, std::vector<uint8_t>* key, std::vector<uint8_t>* reference) {
    TFVDKeyPath path;
    if (!GetFirstPosition(sessionID, path)) return false;
    GetEntry(sessionID, path, key, reference);
    return true;
}

bool TFVDBTree::GetLastEntry(int32_t sessionID, std::vector<uint8_t>* key, std::vector<uint8_t>* reference) {
    TFVDKeyPath path;
    if (!GetLastPosition(sessionID, path)) return false;
    GetEntry(sessionID, path, key, reference);
    return true;
}

// Overwrites the reference in place; the entry is not moved, and order is not checked again.
void TFVDBTree::UpdateReference(int32_t sessionID, const TFVDKeyPath& path, const uint8_t* reference) {
    if (path.IsEmpty()) throw EFVDException(native::IndexInvalidPosition_20108);
    TFVDBTreePin pin = Pin(sessionID, path.Leaf().PageNo);
    TFVDBTreePage page = View(pin);
    int e = path.Leaf().EntryNo;
    if (!page.IsLeaf() || e < 0 || e >= page.EntryCount()) throw EFVDException(native::IndexInvalidPosition_20108);
    TFVDBTreeLeafController(page).UpdateReference(e, reference);
    pin.MarkDirty();
}

// Overwrites the short key in place. Neither the entry's place nor any separator in the nodes
// above is changed.
void TFVDBTree::UpdateKey(int32_t sessionID, const TFVDKeyPath& path, const uint8_t* key) {
    if (path.IsEmpty()) throw EFVDException(native::IndexInvalidPosition_20068);
    TFVDBTreePin pin = Pin(sessionID, path.Leaf().PageNo);
    TFVDBTreePage page = View(pin);
    int e = path.Leaf().EntryNo;
    if (!page.IsLeaf() || e < 0 || e >= page.EntryCount()) throw EFVDException(native::IndexInvalidPosition_20069);
    TFVDBTreeLeafController(page).UpdateKey(e, key);
    pin.MarkDirty();
}

// ---- insertion -------------------------------------------------------------------------

void TFVDBTree::InsertLeafEntry(int32_t sessionID, const TFVDBTreeSearchKey& key, TFVDKeyPath* result) {
    // Both parts are required, because key plus reference identifies a leaf entry and sets its
    // exact place.
    if (!key.ShortKey || !key.Reference) throw EFVDException(native::IndexInvalidParams);
    TFVDBTreeSearchKey k = key;
    // Insert and delete compare with FieldCount 0.
    k.FieldCount = 0;
    TFVDKeyPath path;
    // An entry with the same key and reference already exists, so a duplicate is refused.
    if (Descend(sessionID, k, mFirst, path)) throw EFVDException(native::IndexInvalidParams);
    std::vector<uint8_t> entry(FKeyRef.FShortKeySize + FKeyRef.FReferenceSize);
    std::memcpy(entry.data(), k.ShortKey, FKeyRef.FShortKeySize);
    std::memcpy(entry.data() + FKeyRef.FShortKeySize, k.Reference, FKeyRef.FReferenceSize);
    // Inserts at the leaf position Descend left, which may be one past the leaf's last entry.
    InsertAt(sessionID, path, path.Count - 1, path.Leaf().EntryNo, entry.data());
    // Descends again because a split may have moved the new entry to another page.
    if (result) Descend(sessionID, k, mFirst, *result);
}

// Puts an entry at pos on the page at path level `level`; an overflowing page splits in
// two halves and the new page's first key goes up to the parent (the root instead hands
// both halves to two new pages and becomes a node, so that it keeps its number).
void TFVDBTree::InsertAt(int32_t sessionID, TFVDKeyPath& path, int level, int pos, const uint8_t* entry) {
    int32_t pageNo = path.Items[level].PageNo;
    TFVDBTreePin pin = Pin(sessionID, pageNo);
    TFVDBTreePage page = View(pin);
    const int es = page.EntrySize();
    const int count = page.EntryCount();
    pin.MarkDirty();
    // With room left, the entry goes in place and nothing else changes.
    if (count + 1 <= page.Capacity()) {
        page.InsertEntries(pos, entry, 1);
        return;
    }
    // The page temporarily holds one entry more than fits.
    const int n = count + 1;
    // All n entries are merged into one buffer in order, with the new entry at pos.
    std::vector<uint8_t> all(size_t(n) * es);
    std::memcpy(all.data(), page.Entries(), size_t(pos) * es);
    std::memcpy(all.data() + size_t(pos) * es, entry, es);
    std::memcpy(all.data() + size_t(pos + 1) * es, page.Entry(pos), size_t(count - pos) * es);
    // Example: count 10 on a full page, pos 4: n is 11, half is 5, so the lower page keeps 5
    // entries and the upper gets 6, the new entry being the fifth of the lower half.
    const int half = n / 2;
    const bool leaf = page.IsLeaf();
    const uint16_t keySize = page.KeyPrefixSize();

    auto newPage = [&](const uint8_t* entries, int entryCount) {
        TFVDBTreePin np(FPages, FPages.AddPage(sessionID));
        TFVDBTreePage p = View(np);
        p.Init(false, leaf, keySize);
        p.InsertEntries(0, entries, entryCount);
        np.MarkDirty();
        return np;
    };

    // The root keeps its page number: both halves go to new non-root pages that are linked to each
    // other, and the root is re-initialised as a node with two entries.
    if (page.IsRoot()) {
        TFVDBTreePin first = newPage(all.data(), half);
        TFVDBTreePin second = newPage(all.data() + size_t(half) * es, n - half);
        TFVDBTreePage fp = View(first), sp = View(second);
        fp.SetRightPageNo(second.PageNo());
        sp.SetLeftPageNo(first.PageNo());
        page.Init(true, false, keySize);
        // Each node entry is the key followed by a 4-byte child page number. Entry 0's key stays
        // zeroed because it is never compared, and entry 1 takes the second page's first key.
        std::vector<uint8_t> nodeEntries(size_t(2) * (keySize + 4), 0);
        int32_t a = first.PageNo(), b = second.PageNo();
        std::memcpy(nodeEntries.data() + keySize, &a, 4);
        std::memcpy(nodeEntries.data() + keySize + 4 + keySize, &b, 4);
        std::memcpy(nodeEntries.data() + keySize + 4, sp.Key(0), keySize);
        page.InsertEntries(0, nodeEntries.data(), 2);
        return;
    }

    // The upper half goes to a new page, which is linked between this page and its old right
    // neighbour.
    TFVDBTreePin right = newPage(all.data() + size_t(half) * es, n - half);
    TFVDBTreePage rp = View(right);
    int32_t oldRight = page.RightPageNo();
    rp.SetLeftPageNo(pageNo);
    rp.SetRightPageNo(oldRight);
    // The page is emptied, and its old bytes zeroed, before the lower half is written back.
    page.SetEntryCount(0);
    std::memset(page.Entries(), 0, size_t(count) * es);
    page.InsertEntries(0, all.data(), half);
    page.SetRightPageNo(right.PageNo());
    // Without this, the old right neighbour would still point left to this page, and the leaf
    // chain that ForEachLeaf walks would skip the new page.
    if (oldRight != -1) {
        TFVDBTreePin op = Pin(sessionID, oldRight);
        View(op).SetLeftPageNo(right.PageNo());
        op.MarkDirty();
    }
    // The separator is the new page's first key and page number. It goes into the parent just
    // after the entry that leads here, which may split the parent in turn, up to the root.
    std::vector<uint8_t> separator(keySize + 4);
    std::memcpy(separator.data(), rp.Key(0), keySize);
    int32_t rightNo = right.PageNo();
    std::memcpy(separator.data() + keySize, &rightNo, 4);
    right.Release();
    pin.Release();
    InsertAt(sessionID, path, level - 1, path.Items[level - 1].EntryNo + 1, separator.data());
}

// ---- deletion --------------------------------------------------------------------------

bool TFVDBTree::DeleteLeafEntry(int32_t sessionID, const TFVDBTreeSearchKey& key) {
    // Only an exact key-and-reference match is deleted; false when there is none.
    if (!key.ShortKey || !key.Reference) throw EFVDException(native::IndexInvalidParams);
    TFVDBTreeSearchKey k = key;
    k.FieldCount = 0;
    TFVDKeyPath path;
    if (!Descend(sessionID, k, mFirst, path)) return false;
    DeleteAt(sessionID, path, path.Count - 1);
    return true;
}

// Removes the entry the path names at `level`, then keeps the tree in shape: separators
// above a node whose first entry went are raised, an underfilled page merges with a
// neighbour, and a root node left with one child takes that child's content.
void TFVDBTree::DeleteAt(int32_t sessionID, TFVDKeyPath& path, int level) {
    int e = path.Items[level].EntryNo;
    TFVDBTreePin pin = Pin(sessionID, path.Items[level].PageNo);
    TFVDBTreePage page = View(pin);
    if (e < 0 || e >= page.EntryCount()) throw EFVDException(native::IndexCannotDeleteEntry_20027);
    page.RemoveEntries(e, 1);
    pin.MarkDirty();
    // The path's count is refreshed for the callers that walk it next, such as NeighbourPath.
    path.Items[level].EntryCount = page.EntryCount();
    // The root is never merged. A root node left with one child is collapsed into it, and a root
    // leaf may become empty.
    if (level == 0) {
        bool collapse = !page.IsLeaf() && page.EntryCount() == 1;
        pin.Release();
        if (collapse) Collapse(sessionID);
        return;
    }
    // When a node loses entry 0, the new entry 0's key is written into the nearest significant
    // separator above it, so that separator matches this page's lowest key again.
    if (!page.IsLeaf() && e == 0 && page.EntryCount() > 0) {
        std::vector<uint8_t> key(page.Key(0), page.Key(0) + page.KeyPrefixSize());
        SetSeparator(sessionID, path, level, key.data());
    }
    // Merging may remove this page and delete its parent entry, which can cascade up through
    // DeleteAt.
    bool underfilled = page.IsUnderfilled();
    pin.Release();
    if (underfilled) TryMerge(sessionID, path, level);
}

// The path of the page next to path's page at `level` (dir -1 left, +1 right), found
// through the parents so that the caller also knows where its separator lies.
bool TFVDBTree::NeighbourPath(int32_t sessionID, const TFVDKeyPath& path, int level, int dir, TFVDKeyPath& out) {
    // Walks up to the lowest ancestor that has an entry in direction dir, then down through the
    // last entries (left) or entry 0 (right). The neighbour may hang under a different parent.
    // Returns false when the page is at that level's edge. out is cut to level + 1 items.
    int lvl = level - 1;
    for (; lvl >= 0; --lvl) {
        int e = path.Items[lvl].EntryNo + dir;
        TFVDBTreePin pin = Pin(sessionID, path.Items[lvl].PageNo);
        if (e >= 0 && e < View(pin).EntryCount()) break;
    }
    if (lvl < 0) return false;
    out = path;
    out.Count = level + 1;
    out.Items[lvl].EntryNo += dir;
    for (int l = lvl; l < level; ++l) {
        TFVDBTreePin pin = Pin(sessionID, out.Items[l].PageNo);
        TFVDBTreePage page = View(pin);
        int32_t child = TFVDBTreeNodeController(page).GetChildPageNo(out.Items[l].EntryNo);
        TFVDBTreePin cp = Pin(sessionID, child);
        int n = View(cp).EntryCount();
        out.Items[l + 1] = {child, dir > 0 ? 0 : n - 1, n};
    }
    return true;
}

// Writes `key` as the separator that leads to path's page at `level`: the nearest
// ancestor entry that is not an entry 0 (an entry 0 key is not significant).
void TFVDBTree::SetSeparator(int32_t sessionID, const TFVDKeyPath& path, int level, const uint8_t* key) {
    // Skips ancestors reached through entry 0, whose keys are not compared. Example: a path
    // through root entry 2 then node entry 0 writes the key into root entry 2. On the tree's
    // leftmost spine nothing is written.
    for (int lvl = level - 1; lvl >= 0; --lvl) {
        int e = path.Items[lvl].EntryNo;
        if (e == 0) continue;
        TFVDBTreePin pin = Pin(sessionID, path.Items[lvl].PageNo);
        TFVDBTreePage page = View(pin);
        TFVDBTreeNodeController(page).UpdateKey(e, key);
        pin.MarkDirty();
        return;
    }
}

// Tries the left neighbour first, then the right. The page's entries move into the first neighbour
// with room for both sets, the page is removed, and the parent entry that led to it is deleted
// through DeleteAt. When neither fits, the page stays underfilled.
void TFVDBTree::TryMerge(int32_t sessionID, TFVDKeyPath& path, int level) {
    const int32_t pageNo = path.Items[level].PageNo;
    TFVDKeyPath side;
    for (int dir : {-1, +1}) {
        if (!NeighbourPath(sessionID, path, level, dir, side)) continue;
        TFVDBTreePin pin = Pin(sessionID, pageNo);
        TFVDBTreePage page = View(pin);
        TFVDBTreePin other = Pin(sessionID, side.Items[level].PageNo);
        TFVDBTreePage op = View(other);
        const int count = page.EntryCount();
        // Pages merge when both sets of entries fit in one page.
        if (op.EntryCount() + count > op.Capacity()) continue;
        const int keySize = page.KeyPrefixSize();
        std::vector<uint8_t> lowest;  // the moved entries' lowest key
        // A leaf's first key is its lowest. A node's entry 0 key is not significant, so the real
        // lowest key is read from its subtree's first leaf entry.
        if (count > 0) {
            if (page.IsLeaf()) {
                lowest.assign(page.Key(0), page.Key(0) + keySize);
            } else {
                std::vector<uint8_t> first;
                SubtreeFirstEntry(sessionID, TFVDBTreeNodeController(page).GetChildPageNo(0), first);
                if (first.size() < size_t(keySize)) ThrowIntegrity(pageNo, 0);
                lowest.assign(first.begin(), first.begin() + keySize);
                // Entry 0 of a node is about to stand after other entries: give it its key.
                TFVDBTreeNodeController(page).UpdateKey(0, lowest.data());
            }
        }
        // Appended after the left neighbour's entries. The left page's lowest key is unchanged, so
        // no separator needs updating; the right sibling link is taken over and repointed.
        if (dir < 0) {
            op.InsertEntries(op.EntryCount(), page.Entries(), count);
            int32_t right = page.RightPageNo();
            op.SetRightPageNo(right);
            other.MarkDirty();
            pin.Release();
            other.Release();
            if (right != -1) {
                TFVDBTreePin rp = Pin(sessionID, right);
                View(rp).SetLeftPageNo(side.Items[level].PageNo);
                rp.MarkDirty();
            }
        } else {
            // The right neighbour's entry 0 will stop being first, so it first gets the real key
            // of its subtree's first leaf entry.
            if (!op.IsLeaf() && op.EntryCount() > 0) {
                std::vector<uint8_t> first;
                SubtreeFirstEntry(sessionID, TFVDBTreeNodeController(op).GetChildPageNo(0), first);
                if (first.size() < size_t(keySize)) ThrowIntegrity(side.Items[level].PageNo, 0);
                TFVDBTreeNodeController(op).UpdateKey(0, first.data());
            }
            op.InsertEntries(0, page.Entries(), count);
            int32_t left = page.LeftPageNo();
            op.SetLeftPageNo(left);
            other.MarkDirty();
            pin.Release();
            other.Release();
            if (left != -1) {
                TFVDBTreePin lp = Pin(sessionID, left);
                View(lp).SetRightPageNo(side.Items[level].PageNo);
                lp.MarkDirty();
            }
            // The right page now starts lower: its separator must follow, or the moved
            // entries would be looked for in the left neighbour.
            if (!lowest.empty()) SetSeparator(sessionID, side, level, lowest.data());
        }
        // The emptied page is freed. Deleting its parent entry may underfill the parent and merge
        // again one level up.
        FPages.RemovePage(sessionID, pageNo);
        DeleteAt(sessionID, path, level - 1);
        return;
    }
}

// Repeats while the root is a node with one child: the child's whole page data is copied into the
// root page, the root flag is set back, the sibling links are cleared, and the child page is
// freed. The root thus keeps its number through each lost level.
void TFVDBTree::Collapse(int32_t sessionID) {
    for (;;) {
        TFVDBTreePin root = Pin(sessionID, FRootPageNo);
        TFVDBTreePage rp = View(root);
        if (rp.IsLeaf() || rp.EntryCount() != 1) return;
        int32_t childNo = TFVDBTreeNodeController(rp).GetChildPageNo(0);
        {
            TFVDBTreePin child = Pin(sessionID, childNo);
            // The child's pin ends with this scope, before the child page is removed.
            std::memcpy(root.Data(), child.Data(), FDataSize);
        }
        rp.SetIsRoot(true);
        rp.SetLeftPageNo(-1);
        rp.SetRightPageNo(-1);
        root.MarkDirty();
        root.Release();
        FPages.RemovePage(sessionID, childNo);
    }
}

// ---- whole tree ------------------------------------------------------------------------

void TFVDBTree::CollectPages(int32_t sessionID, int32_t pageNo, int level, std::vector<int32_t>& pages) {
    // The level bound stops a cycle of child links from recursing forever.
    if (level >= TFVDKeyPath::kMaxLevels) ThrowIntegrity(pageNo, -1);  // a loop in the tree
    std::vector<int32_t> children;
    {
        // Child numbers are read inside a scope so the pin is released before recursing; the list
        // is built in pre-order.
        TFVDBTreePin pin = Pin(sessionID, pageNo);
        TFVDBTreePage page = View(pin);
        if (!page.IsLeaf()) {
            TFVDBTreeNodeController node(page);
            for (int i = 0; i < page.EntryCount(); ++i) children.push_back(node.GetChildPageNo(i));
        }
    }
    pages.push_back(pageNo);
    for (int32_t c : children) CollectPages(sessionID, c, level + 1, pages);
}

// Every page number is collected before any is freed. The root page is then either reset to an
// empty root leaf or removed as well.
void TFVDBTree::FreeAllPages(int32_t sessionID, bool keepRootPage) {
    std::vector<int32_t> pages;
    CollectPages(sessionID, FRootPageNo, 0, pages);
    for (int32_t p : pages)
        if (p != FRootPageNo) FPages.RemovePage(sessionID, p);
    if (keepRootPage) {
        TFVDBTreePin root = Pin(sessionID, FRootPageNo);
        View(root).Init(true, true, FKeyRef.FShortKeySize);
        root.MarkDirty();
    } else {
        FPages.RemovePage(sessionID, FRootPageNo);
    }
}

// Starts at the first or last leaf and follows sibling links; visit returning false stops the
// walk. A page met twice, or a non-leaf on the chain, throws an integrity error.
void TFVDBTree::ForEachLeaf(int32_t sessionID, bool fromFirst,
                            const std::function<bool(int32_t, TFVDBTreePage&, TFVDBTreePin&)>& visit) {
    TFVDKeyPath path;
    if (!EdgePosition(sessionID, path, !fromFirst)) return;
    int32_t pageNo = path.Leaf().PageNo;
    std::unordered_set<int32_t> seen;  // sibling links that loop must not hang the walk
    while (pageNo != -1) {
        if (!seen.insert(pageNo).second) ThrowIntegrity(pageNo, -1);
        TFVDBTreePin pin = Pin(sessionID, pageNo);
        TFVDBTreePage page = View(pin);
        if (!page.IsLeaf()) ThrowIntegrity(pageNo, -1);
        if (!visit(pageNo, page, pin)) return;
        pageNo = fromFirst ? page.RightPageNo() : page.LeftPageNo();
    }
}

// Returns -1 for an empty tree.
int32_t TFVDBTree::FirstLeafPageNo(int32_t sessionID) {
    TFVDKeyPath path;
    return EdgePosition(sessionID, path, false) ? path.Leaf().PageNo : -1;
}

// Reads the page into leaf.PageData through the page source instead of pinning it, checks its
// shape and that it is a leaf, and records where the entries start inside the copy. Later writes
// to the page do not show in the copy.
void TFVDBTree::CopyLeaf(int32_t sessionID, int32_t pageNo, LeafCopy& leaf) {
    if (pageNo < 0) throw EFVDException(native::IndexInvalidPageNumber_20070);
    leaf.PageData.resize(FDataSize);
    FPages.ReadPageData(sessionID, pageNo, leaf.PageData.data());
    TFVDBTreePage page(leaf.PageData.data(), FDataSize, FKeyRef.FReferenceSize);
    CheckShape(pageNo, page);
    if (!page.IsLeaf()) ThrowIntegrity(pageNo, -1);
    leaf.EntrySize = page.EntrySize();
    leaf.Count = page.EntryCount();
    leaf.RightPageNo = page.RightPageNo();
    leaf.EntriesOffset = size_t(page.Entries() - leaf.PageData.data());
}

// Counts levels along the leftmost path; an empty tree, a lone root leaf, counts as 1.
int TFVDBTree::Depth(int32_t sessionID) {
    TFVDKeyPath path;
    if (!EdgePosition(sessionID, path, false)) return 1;
    return path.Count;
}

// Summary of a checked subtree: its first and last leaf entries, and its number of levels down to
// and including the leaves.
struct TFVDBTree::CheckedRange {
    std::vector<uint8_t> First, Last;  // entries (key + reference) at both ends
    int Depth = 0;
};

// Recursive check. Each page number is appended to its level's list in left-to-right order, for
// the sibling check in CheckIntegrity. Only the root may carry the root flag, non-root pages must
// not be empty, and a root node needs at least two entries.
void TFVDBTree::CheckPage(int32_t sessionID, int32_t pageNo, int level, bool isRoot, CheckedRange& range,
                          std::vector<std::vector<int32_t>>& levels) {
    if (level >= TFVDKeyPath::kMaxLevels) ThrowIntegrity(pageNo, -1);
    if (int(levels.size()) <= level) levels.resize(level + 1);
    levels[level].push_back(pageNo);
    TFVDBTreePin pin = Pin(sessionID, pageNo);
    TFVDBTreePage page = View(pin);
    const int count = page.EntryCount();
    if (page.IsRoot() != isRoot || (!isRoot && count == 0) || (isRoot && !page.IsLeaf() && count < 2))
        ThrowIntegrity(pageNo, -1);
    const int ks = FKeyRef.FShortKeySize;
    // Turns a stored entry into a search key with its reference, and its full key when a source
    // exists, so CompareLeaf orders two entries strictly. The full buffer is overwritten by each
    // call.
    auto asSearchKey = [&](const std::vector<uint8_t>& entry, std::vector<uint8_t>& full) {
        TFVDBTreeSearchKey k;
        k.ShortKey = entry.data();
        k.Reference = entry.data() + ks;
        if (FFullKeys) {
            full.assign(FKeyRef.FFullKeySize, 0);
            if (!FFullKeys->GetFullKey(sessionID, k.Reference, full.data()))
                throw EFVDException(native::CannotRetrieveRecordIndex);
            k.FullKey = full.data();
        }
        return k;
    };
    std::vector<uint8_t> full;
    if (page.IsLeaf()) {
        range.Depth = 1;
        if (count == 0) return;
        std::vector<uint8_t> prev(page.Entry(0), page.Entry(0) + page.EntrySize());
        range.First = prev;
        for (int i = 1; i < count; ++i) {
            TFVDBTreeSearchKey k = asSearchKey(prev, full);
            // Each leaf entry must come strictly after the previous one; an equal key with an
            // equal reference counts as a fault.
            if (CompareLeaf(sessionID, k, mFirst, page.Key(i), page.Reference(i)) >= 0) ThrowIntegrity(pageNo, i);
            prev.assign(page.Entry(i), page.Entry(i) + page.EntrySize());
        }
        range.Last = prev;
        return;
    }
    // The entries are copied and the pin released, so this page is not held while its children are
    // checked.
    std::vector<uint8_t> entries(page.Entries(), page.Entries() + size_t(count) * page.EntrySize());
    const int es = page.EntrySize();
    pin.Release();
    for (int i = 0; i < count; ++i) {
        const uint8_t* nodeKey = entries.data() + size_t(i) * es;
        int32_t child;
        std::memcpy(&child, nodeKey + ks, 4);
        CheckedRange sub;
        CheckPage(sessionID, child, level + 1, false, sub, levels);
        // Every child subtree must have the same depth.
        if (i > 0 && sub.Depth != range.Depth) ThrowIntegrity(pageNo, i);
        range.Depth = sub.Depth;
        if (i == 0) {
            range.First = sub.First;
        } else {
            // The node key lies between the left subtree's last key and the child's first.
            if (!ShortKeysOrdered(range.Last.data(), nodeKey) || !ShortKeysOrdered(nodeKey, sub.First.data()))
                ThrowIntegrity(pageNo, i);
            // Across the boundary, the left subtree's last entry must come strictly before the
            // child's first entry.
            TFVDBTreeSearchKey k = asSearchKey(range.Last, full);
            if (CompareLeaf(sessionID, k, mFirst, sub.First.data(), sub.First.data() + ks) >= 0)
                ThrowIntegrity(pageNo, i);
        }
        range.Last = sub.Last;
    }
    range.Depth += 1;
}

// After the recursive check, each level's sibling links must chain its pages exactly in the order
// they were reached, with -1 at both ends. Only the deepest level may hold leaves.
void TFVDBTree::CheckIntegrity(int32_t sessionID) {
    CheckedRange range;
    std::vector<std::vector<int32_t>> levels;
    CheckPage(sessionID, FRootPageNo, 0, true, range, levels);
    for (const auto& pages : levels) {
        for (size_t i = 0; i < pages.size(); ++i) {
            TFVDBTreePin pin = Pin(sessionID, pages[i]);
            TFVDBTreePage page = View(pin);
            int32_t left = i == 0 ? -1 : pages[i - 1];
            int32_t right = i + 1 == pages.size() ? -1 : pages[i + 1];
            if (page.LeftPageNo() != left || page.RightPageNo() != right) ThrowIntegrity(pages[i], -1);
            if (page.IsLeaf() != (&pages == &levels.back())) ThrowIntegrity(pages[i], -1);
        }
    }
}

}  // namespace fvd
