/*
 * Moves both ends inward past codes of 32 or below and keeps what lies between; an all-blank text
 * gives an empty one.
 */
#include "app/Trim.h"

namespace fvd {

QString TrimLowChars(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32) ++first;
    while (last > first && text.at(last - 1).unicode() <= 32) --last;
    return text.mid(first, last - first);
}

}  // namespace fvd
