// Reads a migration report back for tests: its raw bytes and its lines (CRLF checked, text
// converted from Windows-1252 to UTF-8 so that expectations read naturally).
#pragma once

#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "data/tests/ExportFixture.h"

namespace fvd::test {

inline std::string DepuisWindows1252(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(bytes.size() * 3 + 4, '\0');
    const int32_t n = ucnv_convert("UTF-8", "windows-1252", out.data(), static_cast<int32_t>(out.size()),
                                   bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    out.resize(U_SUCCESS(status) ? n : 0);
    return out;
}

// The report's lines; a line not ended by CRLF makes the result end with "<no CRLF>".
inline std::vector<std::string> LignesRapport(const std::string& path) {
    const std::string text = DepuisWindows1252(LitFichier(path));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            lines.push_back("<no CRLF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace fvd::test
