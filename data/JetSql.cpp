/*
 * Rewrites Jet SQL text into SQLite SQL in a single left-to-right pass. TranslateJet converts
 * string literals, bracketed names, #m/d/y# dates, the & operator and the words true/false, and
 * appends the kJetCollation collation to each literal. CollateInLists then adds the same collation
 * after the left operand of each "name in ('...')" list. All other text is copied unchanged.
 */
#include "data/JetSql.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace fvd {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Days from 1899-12-30 to a civil date (proleptic Gregorian), the OLE date of midnight.
long OleDays(int y, int m, int d) {
    // Counts days with March as the first month of the year, so the leap day falls last. Each
    // 400-year era holds 146097 days, and the final offset makes day 0 fall on 1970-01-01.
    // Example: 1900-01-01 gives 2.
    auto daysFromCivil = [](int yy, int mm, int dd) {
        yy -= mm <= 2;
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return static_cast<long>(era) * 146097 + doe - 719468;
    };
    return daysFromCivil(y, m, d) - daysFromCivil(1899, 12, 30);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// The end of a name ("a" or "a.b") starting at i, or i when none starts there.
size_t NameEnd(const std::string& s, size_t i) {
    if (i >= s.size() || !IsNameStart(s[i])) return i;
    size_t e = i + 1;
    while (e < s.size() && IsWordChar(s[e])) ++e;
    // "a.b" counts as one name only when whitespace follows it. In "t.x)" only "t" is returned, so
    // a qualified name qualifies for an IN list only when a blank precedes "in".
    if (e + 1 < s.size() && s[e] == '.' && IsNameStart(s[e + 1])) {
        size_t f = e + 2;
        while (f < s.size() && IsWordChar(s[f])) ++f;
        if (f < s.size() && IsSpace(s[f])) return f;
    }
    return e;
}

// Whether " in ('" (any case, blanks around the parenthesis) starts at i.
bool InListAt(const std::string& s, size_t i) {
    size_t k = i;
    while (k < s.size() && IsSpace(s[k])) ++k;
    // At least one blank must separate the name from "in", so k == i rejects text such as "xin (".
    if (k == i || k + 1 >= s.size() || std::tolower(static_cast<unsigned char>(s[k])) != 'i' ||
        std::tolower(static_cast<unsigned char>(s[k + 1])) != 'n')
        return false;
    k += 2;
    while (k < s.size() && IsSpace(s[k])) ++k;
    if (k >= s.size() || s[k] != '(') return false;
    ++k;
    while (k < s.size() && IsSpace(s[k])) ++k;
    return k < s.size() && s[k] == '\'';
}

// "x in ('a', ...)": SQLite takes the collation of an IN from its left operand only. Every
// source query and filter passes here, so plain scanning rather than a regular expression.
std::string CollateInLists(const std::string& sql) {
    std::string out;
    out.reserve(sql.size());
    size_t copied = 0;
    for (size_t i = 0; i < sql.size();) {
        const size_t e = NameEnd(sql, i);
        if (e > i && InListAt(sql, e)) {
            // The collation goes right after the name. "szFull in ('REVENUS')" becomes "szFull
            // COLLATE <kJetCollation> in ('REVENUS')".
            out.append(sql, copied, e - copied).append(" COLLATE ").append(kJetCollation);
            // Scanning resumes after the name, so the same name is not matched again at a later
            // start position.
            copied = i = e;
        } else {
            ++i;
        }
    }
    return out.append(sql, copied, std::string::npos);
}

}  // namespace

std::string TranslateJet(const std::string& jet) {
    std::string out;
    out.reserve(jet.size() + 32);
    const size_t n = jet.size();
    for (size_t i = 0; i < n;) {
        const char c = jet[i];
        // A doubled quote stays inside the literal. An unterminated literal runs to the end of the
        // text.
        if (c == '\'' || c == '"') {   // a string literal, doubled quotes included
            size_t j = i + 1;
            while (j < n) {
                if (jet[j] == c) {
                    if (j + 1 < n && jet[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            const size_t end = j < n ? j + 1 : n;
            std::string lit = jet.substr(i, end - i);
            if (c == '"') {   // Jet also quotes text with double quotes
                // The text between the double quotes is requoted with single quotes, and inner
                // apostrophes are doubled, so "l'an" becomes 'l''an'.
                std::string inner = lit.substr(1, lit.size() >= 2 ? lit.size() - 2 : 0);
                std::string esc;
                for (char ch : inner) { esc += ch; if (ch == '\'') esc += '\''; }
                lit = "'" + esc + "'";
            }
            out += lit;
            // Every literal carries the collation, so comparisons against it use kJetCollation
            // whatever the column's own collation.
            out += " COLLATE ";
            out += kJetCollation;
            i = end;
        } else if (c == '[') {
            // Brackets become a double-quoted identifier. A missing ']' takes the rest of the text
            // as the name.
            const size_t j = jet.find(']', i);
            const size_t end = j == std::string::npos ? n : j;
            out += '"' + jet.substr(i + 1, end - i - 1) + '"';
            i = end < n ? end + 1 : n;
        } else if (c == '#') {
            int m = 0, d = 0, y = 0;
            const size_t j = jet.find('#', i + 1);
            // The date is read month first: #12/31/1899# becomes 1. A '#' without this form is
            // copied as is.
            if (j != std::string::npos &&
                std::sscanf(jet.substr(i + 1, j - i - 1).c_str(), "%d/%d/%d", &m, &d, &y) == 3) {
                out += std::to_string(OleDays(y, m, d));
                i = j + 1;
            } else {
                out += c;
                ++i;
            }
        } else if (c == '&') {
            // Jet joins strings with &, and SQLite does so with ||.
            out += "||";
            ++i;
        } else if (IsWordChar(c)) {
            size_t j = i;
            while (j < n && IsWordChar(jet[j])) ++j;
            std::string word = jet.substr(i, j - i);
            std::string lower;
            for (char ch : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // A word after a dot is a column name, so "t.True" stays as written. Digits are word
            // characters, so numbers pass through unchanged.
            const bool standalone = (i == 0 || jet[i - 1] != '.');
            if (standalone && lower == "true") out += "1";
            else if (standalone && lower == "false") out += "0";
            else out += word;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    // The IN-list pass runs last, on text whose literals are already in SQLite form.
    return CollateInLists(out);
}

}  // namespace fvd
