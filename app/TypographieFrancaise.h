// French typography for the texts the user reads: the space written before ':', ';', '?', '!'
// and '»', and after '«', becomes a non-breaking one, so the sign never starts a line. Texts
// are written with ordinary spaces; every window passes them through here.
#pragma once

#include <QString>

namespace fvd {

inline constexpr char16_t kEspaceInsecable = u'\u00A0';

QString TypographieFrancaise(QString text);

// A UTF-8 literal with its typography applied.
QString Fr(const char* text);

}  // namespace fvd
