// Texts a field object stores otherwise than given: a character Windows-1252 cannot hold became
// '?', or a text longer than its string field was cut to the field's size. A TextChangeWatch,
// for as long as it lives, hears of every such change the field objects (TField::SetAsString)
// make on its thread, so that a caller can warn rather than change the user's text without a
// word. Watches nest: the newest one hears, and the previous one is back when it goes.
#pragma once

#include <functional>
#include <string>

namespace fvd {

struct TextChange {
    std::string sTable;    // empty when the dataset is no table
    std::string sField;
    std::string sGiven;    // UTF-8
    std::string sStored;   // UTF-8, as it will read back
    bool bReplaced = false;   // a character had no Windows-1252 form
    bool bCut = false;        // the text was longer than the field
    int iSize = 0;            // the field's size in characters
};

class TextChangeWatch {
public:
    explicit TextChangeWatch(std::function<void(const TextChange&)> listener);
    ~TextChangeWatch();
    TextChangeWatch(const TextChangeWatch&) = delete;
    TextChangeWatch& operator=(const TextChangeWatch&) = delete;

    // For the field objects: whether anyone listens on this thread, and the telling.
    static bool Active();
    static void Notify(const TextChange& change);

private:
    std::function<void(const TextChange&)> FListener;
    TextChangeWatch* FPrevious;
};

}  // namespace fvd
