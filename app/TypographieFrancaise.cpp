/*
 * Replaces each qualifying space in place with a non-breaking one; Fr decodes a UTF-8 literal
 * first.
 */
#include "app/TypographieFrancaise.h"

namespace fvd {

QString TypographieFrancaise(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u' ') continue;
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        const QChar previous = i > 0 ? text[i - 1] : QChar();
        // At either end of the text the missing neighbour is a null QChar, which matches none of
        // these signs.
        if (next == u':' || next == u';' || next == u'?' || next == u'!' || next == u'»' || previous == u'«')
            text[i] = kEspaceInsecable;
    }
    return text;
}

QString Fr(const char* text) { return TypographieFrancaise(QString::fromUtf8(text)); }

}  // namespace fvd
