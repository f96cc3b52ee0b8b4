#include "engine/access/values/LikeMatcher.h"

#include "engine/access/values/Collation.h"

#include <cstdint>
#include <vector>

namespace fvd {

namespace {

struct PatternItem {
    enum Kind { AnyRun, AnyOne, Literal } kind;
    char16_t ch;
};

std::vector<PatternItem> Compile(std::u16string_view pattern, char16_t escape) {
    std::vector<PatternItem> items;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char16_t c = pattern[i];
        if (escape && c == escape && i + 1 < pattern.size()) items.push_back({PatternItem::Literal, pattern[++i]});
        else if (c == u'%') {
            if (items.empty() || items.back().kind != PatternItem::AnyRun) items.push_back({PatternItem::AnyRun, 0});
        } else if (c == u'_') items.push_back({PatternItem::AnyOne, 0});
        else items.push_back({PatternItem::Literal, c});
    }
    return items;
}

}  // namespace

// Matching goes back only to the last "%" seen, which keeps it linear in practice and
// bounded by value length x pattern length, whatever the number of "%".
bool LikeMatch(std::u16string_view value, std::u16string_view pattern, char16_t escape, bool ci) {
    std::vector<PatternItem> items = Compile(pattern, escape);
    size_t v = 0, p = 0;
    size_t runItem = SIZE_MAX, runValue = 0;
    while (v < value.size()) {
        if (p < items.size() && items[p].kind == PatternItem::AnyRun) {
            runItem = p++;
            runValue = v;
            continue;
        }
        if (p < items.size() &&
            (items[p].kind == PatternItem::AnyOne || CompareWideChar(value[v], items[p].ch, ci) == 0)) {
            ++p;
            ++v;
            continue;
        }
        if (runItem == SIZE_MAX) return false;
        p = runItem + 1;  // let the last "%" take one more character
        v = ++runValue;
    }
    while (p < items.size() && items[p].kind == PatternItem::AnyRun) ++p;
    return p == items.size();
}

}  // namespace fvd
