/*
 * Maps a reserved word's text to its enum value and back, using one text table built from the same
 * word list as the enum, so position i in kTexts spells word i. Lookup upper-cases its input, so
 * matching ignores case as long as the table's words are upper-case.
 */
#include "engine/access/expressions/ReservedWords.h"

#include <cctype>
#include <unordered_map>

namespace fvd {

namespace {

// Each word is stringized in enum order, so kTexts[rwX] is the text of rwX, and rwNone is the
// count of words.
const char* const kTexts[] = {
#define FVD_RW_TEXT(w) #w,
    FVD_RESERVED_WORDS(FVD_RW_TEXT)
#undef FVD_RW_TEXT
};

const std::unordered_map<std::string, TReservedWord>& Index() {
    // Built on first use; a function-local static is initialised once, even with several threads
    // calling.
    static const auto index = [] {
        std::unordered_map<std::string, TReservedWord> m;
        for (int i = 0; i < int(rwNone); ++i) m.emplace(kTexts[i], TReservedWord(i));
        return m;
    }();
    return index;
}

}  // namespace

TReservedWord ReservedWordOf(std::string_view text) {
    // An empty text, or one longer than 32 characters, is never looked up and yields rwNone.
    if (text.empty() || text.size() > 32) return rwNone;
    std::string upper(text);
    for (char& c : upper) c = char(std::toupper((unsigned char)c));
    auto it = Index().find(upper);
    return it == Index().end() ? rwNone : it->second;
}

const char* ReservedWordText(TReservedWord word) { return word < rwNone ? kTexts[word] : ""; }

}  // namespace fvd
