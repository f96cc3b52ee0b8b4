/*
 * Compares engine texts with ICU collators held in one process-wide state: a locale name and two
 * lazily opened collators, a tertiary one for exact order and a secondary one for case-folded
 * order. Every text comparison first cuts each text at its first NUL and returns equal on
 * identical units without touching ICU. 8-bit texts are then widened through Windows-1252 into
 * UTF-16 for ucol_strcoll. SetCollationLocale replaces both collators together, and each
 * comparison opens on first use only the collator it needs.
 */
#include "engine/access/values/Collation.h"

#include "engine/access/values/Cp1252.h"
#include "engine/storage/base/FVDException.h"

#include <unicode/ucol.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace fvd {

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

struct Collators {
    std::string locale = "fr";
    CollatorPtr exact;   // tertiary: case and accents count
    CollatorPtr folded;  // secondary: accents count, case does not
};

Collators& State() {
    static Collators s;
    return s;
}

CollatorPtr OpenCollator(const std::string& locale, UColAttributeValue strength) {
    UErrorCode err = U_ZERO_ERROR;
    CollatorPtr c(ucol_open(locale.c_str(), &err));
    if (U_FAILURE(err) || !c) throw EFVDException(native::CannotOpenLocaleCollation, locale);
    ucol_setAttribute(c.get(), UCOL_STRENGTH, strength, &err);
    // String sort: punctuation and blanks are ordinary characters.
    ucol_setAttribute(c.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &err);
    ucol_setAttribute(c.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &err);
    return c;
}

// Opens the needed collator on the first call for the current locale. This is where a comparison
// can throw, when the locale cannot be opened.
const UCollator* Collator(bool ignoreCase) {
    Collators& s = State();
    CollatorPtr& slot = ignoreCase ? s.folded : s.exact;
    if (!slot) slot = OpenCollator(s.locale, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    return slot.get();
}

std::string_view UpToNul(std::string_view s) {
    size_t n = s.find('\0');
    return n == std::string_view::npos ? s : s.substr(0, n);
}

std::u16string_view UpToNul(std::u16string_view s) {
    size_t n = s.find(u'\0');
    return n == std::u16string_view::npos ? s : s.substr(0, n);
}

int Sign(UCollationResult r) { return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0); }

// Small texts (codes, currency names) are widened on the stack.
class Widened {
public:
    // Texts of up to 128 bytes use the inline buffer; longer ones size FHeap first. Either way
    // FData points at FLen writable units before the loop fills them.
    explicit Widened(std::string_view s) : FLen(s.size()) {
        FData = FLen <= sizeof(FLocal) / sizeof(FLocal[0]) ? FLocal : (FHeap.resize(FLen), FHeap.data());
        for (size_t i = 0; i < FLen; ++i) FData[i] = Cp1252::ToUnicode((unsigned char)s[i]);
    }
    const UChar* Data() const { return reinterpret_cast<const UChar*>(FData); }
    int32_t Length() const { return int32_t(FLen); }

private:
    char16_t FLocal[128];
    std::u16string FHeap;
    char16_t* FData;
    size_t FLen;
};

}  // namespace

int CompareAnsiText(std::string_view a, std::string_view b, bool ignoreCase) {
    a = UpToNul(a);
    b = UpToNul(b);
    // Byte-identical texts are equal at any strength, so ICU is consulted only when they differ.
    if (a == b) return 0;
    Widened wa(a), wb(b);
    return Sign(ucol_strcoll(Collator(ignoreCase), wa.Data(), wa.Length(), wb.Data(), wb.Length()));
}

bool AnsiTextEquals(std::string_view a, std::string_view b, bool ignoreCase) {
    a = UpToNul(a);
    b = UpToNul(b);
    if (a == b) return true;
    auto plain = [](std::string_view s) {
        // Where plain char is signed, bytes from 0x80 up are negative and fail the first test;
        // elsewhere they fail the second. Either way a non-ASCII byte is never plain.
        for (char c : s)
            if (c < 0x20 || c > 0x7E) return false;
        return true;
    };
    if (!plain(a) || !plain(b)) return CompareAnsiText(a, b, ignoreCase) == 0;
    // Two different printable ASCII texts are unequal under the case-sensitive collation.
    // Case-folded, they match only with the same length and the same letters ignoring case, e.g.
    // "Abc" and "aBC".
    if (!ignoreCase || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

int CompareWideText(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    a = UpToNul(a);
    b = UpToNul(b);
    if (a == b) return 0;
    return Sign(ucol_strcoll(Collator(ignoreCase), reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                             reinterpret_cast<const UChar*>(b.data()), int32_t(b.size())));
}

int CompareAnsiChar(char a, char b, bool ignoreCase) {
    if (a == b) return 0;
    return CompareWideChar(Cp1252::ToUnicode((unsigned char)a), Cp1252::ToUnicode((unsigned char)b), ignoreCase);
}

int CompareWideChar(char16_t a, char16_t b, bool ignoreCase) {
    if (a == b) return 0;
    UChar ua = a, ub = b;
    return Sign(ucol_strcoll(Collator(ignoreCase), &ua, 1, &ub, 1));
}

// Both collators are opened before any state changes, so a locale that fails to open throws and
// leaves the previous locale and collators in place.
void SetCollationLocale(const std::string& locale) {
    Collators& s = State();
    CollatorPtr exact = OpenCollator(locale, UCOL_TERTIARY);
    CollatorPtr folded = OpenCollator(locale, UCOL_SECONDARY);
    s.locale = locale;
    s.exact = std::move(exact);
    s.folded = std::move(folded);
}

const std::string& CollationLocale() { return State().locale; }

}  // namespace fvd
