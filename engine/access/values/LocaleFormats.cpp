/*
 * Holds one process-wide LocaleFormats, made on first use from the defaults with their month names
 * converted from UTF-8 to Windows-1252; SetLocaleFormats replaces it whole, as given.
 */
#include "engine/access/values/LocaleFormats.h"

#include "engine/access/values/Cp1252.h"

namespace fvd {

namespace {

LocaleFormats ToCp1252(LocaleFormats f) {
    for (auto& n : f.ShortMonthNames) n = Cp1252::FromUtf8(n);
    for (auto& n : f.LongMonthNames) n = Cp1252::FromUtf8(n);
    return f;
}

LocaleFormats& Current() {
    static LocaleFormats f = ToCp1252(LocaleFormats{});
    return f;
}

}  // namespace

const LocaleFormats& CurrentLocaleFormats() { return Current(); }

void SetLocaleFormats(const LocaleFormats& formats) { Current() = formats; }

}  // namespace fvd
