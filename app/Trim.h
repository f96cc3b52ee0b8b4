// Trimming as every field of the wizard does it: leading and trailing characters whose
// code is 32 or below (blanks and control characters) go; anything else, even other
// Unicode blanks, stays.
#pragma once

#include <QString>

namespace fvd {

QString TrimLowChars(const QString& text);

}  // namespace fvd
