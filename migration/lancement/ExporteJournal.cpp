/*
 * Turns the converter's log into progress figures. LitCopieJournal gives the lines of a fresh copy
 * of the log, with any trailing carriage return removed. NbTablesAnnonce reads the table count
 * from them through ValeurEntiere, and LitAvancement counts finished tables.
 */
#include "migration/lancement/ExporteJournal.h"
#include "platform/FileCopy.h"
#include "platform/Paths.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>

namespace fvd {

long ValeurEntiere(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Empty text, blanks alone or a lone sign all give 0.
    if (i == text.size()) return 0;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        // Keeps value*10+digit within INT_MAX: "2147483648" reaches 214748364, above
        // (2147483647-8)/10 = 214748363, so it gives 0.
        if (value > (INT_MAX - (text[i] - '0')) / 10) return 0;  // beyond a 32-bit integer
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

long NbTablesAnnonce(const std::vector<std::string>& lines) {
    static const std::string marker = "> Adding tables";
    if (lines.empty()) return 0;
    // The search stops on the first line holding the marker, or on the last line.
    size_t i = 0;
    while (i + 1 < lines.size() && lines[i].find(marker) == std::string::npos) ++i;
    const std::string& line = lines[i];
    size_t p = line.find(marker);
    // For "> Adding tables: 42", p is 0 and from is 16, so " 42" gives 42. Without the marker, the
    // last line's first 15 characters are skipped.
    size_t from = p == std::string::npos ? marker.size() : p + marker.size() + 1;  // skips one character
    return from >= line.size() ? 0 : ValeurEntiere(line.substr(from));
}

AvancementExport LitAvancement(const std::vector<std::string>& lines) {
    AvancementExport a;
    if (lines.empty()) return a;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find("< endCopyTable") != std::string::npos) ++a.iTablesFinies;
    a.sDerniereLigne = lines.back();
    return a;
}

std::vector<std::string> LitCopieJournal(const std::string& log, const std::string& copy, std::error_code* pErreur) {
    std::error_code ec;
    std::vector<std::string> lines;
    if (!platform::CopyFileOver(log, copy, ec)) {
        if (pErreur) *pErreur = ec;
        // The error was already stored, so reusing ec for the removal does not change what the
        // caller sees.
        std::filesystem::remove(platform::PathFromUtf8(copy), ec);
        return lines;
    }
    {
        std::ifstream in(platform::PathFromUtf8(copy));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    std::filesystem::remove(platform::PathFromUtf8(copy), ec);
    return lines;
}

}  // namespace fvd
