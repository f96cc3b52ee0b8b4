// A record page index kept in a std::map, for record manager tests that should not depend
// on the B-tree: same contract (counts per page, page order, 20106 when a page is full).
#pragma once

#include <map>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/records/RecordPageDirectory.h"

namespace fvd::test {

// The std::map keeps pages in ascending page-number order, and each value is that page's record
// count. Session IDs are ignored.
class MapRecordPageDirectory : public RecordPageDirectory {
public:
    explicit MapRecordPageDirectory(int32_t maxRecordsOnPage) : M(maxRecordsOnPage) {}

    int32_t FindPageWithFreeSlot(int32_t) override {
        // This checks every listed page, from the highest page down.
        for (auto it = pages.rbegin(); it != pages.rend(); ++it)
            if (it->second < M) return it->first;
        return -1;
    }
    void IncrementRecordCount(int32_t, int32_t PageNo) override {
        // operator[] lists an unknown page with 0, so its first record makes the count 1.
        int32_t& n = pages[PageNo];
        if (n >= M) throw EFVDException(native::DataItemPageFull);
        ++n;
    }
    void SetRecordCount(int32_t, int32_t PageNo, int32_t Count) override {
        if (Count == 0) pages.erase(PageNo);
        else pages[PageNo] = Count;
    }
    bool FirstPage(int32_t, Entry& e) override { return Take(pages.begin(), e); }
    // This checks for an empty map first, because prev(end()) on an empty map is undefined.
    bool LastPage(int32_t, Entry& e) override { return !pages.empty() && Take(std::prev(pages.end()), e); }
    // upper_bound finds the first page strictly after the given page, which does not have to be
    // listed.
    bool NextPage(int32_t, int32_t after, Entry& e) override { return Take(pages.upper_bound(after), e); }
    bool PriorPage(int32_t, int32_t before, Entry& e) override {
        // lower_bound followed by prev gives the last page strictly before the given page, or none
        // when it returns begin().
        auto it = pages.lower_bound(before);
        return it != pages.begin() && Take(std::prev(it), e);
    }
    void Empty(int32_t) override { pages.clear(); }
    void Drop(int32_t) override { pages.clear(); }
    int32_t RootPageNo() const override { return -1; }

    // This is public so tests can read and compare the counts directly.
    std::map<int32_t, int32_t> pages;

private:
    bool Take(std::map<int32_t, int32_t>::const_iterator it, Entry& e) const {
        if (it == pages.end()) return false;
        e = {it->first, it->second};
        return true;
    }
    int32_t M;
};

}  // namespace fvd::test
