/*
 * Matches a text against a SQL LIKE pattern: "%" takes any run of characters, "_" takes exactly
 * one, and the escape character makes the next pattern character literal. Characters compare
 * through CompareWideChar, ignoring case when ci is set.
 */
#include "engine/access/LikeMatcher.h"

#include "engine/access/Collation.h"

namespace fvd {

bool LikeMatch(std::u16string_view value, std::u16string_view pattern, char16_t escape, bool ci) {
    size_t v = 0, p = 0;
    while (true) {
        if (pattern.substr(p) == u"%") return true;
        if (v == value.size()) {
            // Trailing "%" runs match the empty rest too.
            while (p < pattern.size() && pattern[p] == u'%') ++p;
            return p == pattern.size();
        }
        if (p == pattern.size()) return false;
        char16_t pc = pattern[p];
        if (pc == u'%') {
            while (p < pattern.size() && pattern[p] == u'%') ++p;  // "%%" is one "%"
            if (p == pattern.size()) return true;
            // Tries the rest of the pattern at each later start of the value and stops at the
            // first that matches. For example, "abc" against "a%c" fails from "bc" and succeeds
            // from "c".
            for (size_t from = v; from < value.size(); ++from)
                if (LikeMatch(value.substr(from), pattern.substr(p), escape, ci)) return true;
            return false;
        }
        if (pc == u'_' ) {
            ++v;
            ++p;
            continue;
        }
        if (escape && pc == escape && p + 1 < pattern.size()) pc = pattern[++p];
        if (CompareWideChar(value[v], pc, ci) != 0) return false;
        ++v;
        ++p;
    }
}

}  // namespace fvd
