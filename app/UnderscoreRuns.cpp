/*
 * Scans forward from the selection's end, or backward from its start, for the nearest run of '_'
 * and returns the whole run.
 */
#include "app/UnderscoreRuns.h"

namespace fvd {

namespace {
bool WholeText(const QString& text, TextSelection s) {
    return s.start == 0 && s.length == text.size() && s.length > 0;
}
}  // namespace

std::optional<TextSelection> NextUnderscoreRun(const QString& text, TextSelection selection) {
    // A fully selected text is searched from its start, so Ctrl+Right goes to the first run.
    if (WholeText(text, selection)) selection.length = 0;
    const int size = int(text.size());
    int first = selection.start + selection.length;
    while (first < size && text.at(first) != u'_') ++first;
    if (first >= size) return std::nullopt;
    int end = first;
    while (end < size && text.at(end) == u'_') ++end;
    return TextSelection{first, end - first};
}

std::optional<TextSelection> PreviousUnderscoreRun(const QString& text, TextSelection selection) {
    // Likewise it is searched from its end: for "12/__/____" wholly selected, the result is {6,
    // 4}.
    if (WholeText(text, selection)) selection = {int(text.size()), 0};
    int last = std::min(selection.start, int(text.size())) - 1;
    while (last >= 0 && text.at(last) != u'_') --last;
    if (last < 0) return std::nullopt;
    int first = last;
    while (first > 0 && text.at(first - 1) == u'_') --first;
    return TextSelection{first, last - first + 1};
}

}  // namespace fvd
