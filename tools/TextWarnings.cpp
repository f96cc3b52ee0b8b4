/*
 * Scans each command of a UTF-8 statement for quoted literals that the dossier would alter when
 * storing them. FindTextWarnings lexes the text into commands and hands each command's tokens to
 * one Finder. Finder first maps literal token positions to "Table.Field" for the UPDATE … SET and
 * INSERT INTO … VALUES shapes. It then checks every literal: a Windows-1252 round trip flags lossy
 * characters, and a literal tied to a field is cut to the field's declared size. Field sizes are
 * read once per Finder and shared by all commands, and a lexer error drops every warning.
 */
#include "tools/TextWarnings.h"

#include <map>

#include "engine/access/expressions/Lexer.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/TypeTable.h"
#include "engine/storage/tables/DatabaseData.h"
#include "engine/storage/tables/TableHandle.h"
#include "platform/Error.h"

namespace fvd {

namespace {

using Tokens = std::vector<TToken>;

// Plain and bracketed identifiers both count as names, and the token's Text is used as it stands
// for the table and field lookup.
bool IsName(const TToken& t) { return t.TokenType == tktString || t.TokenType == tktBracketedString; }

// The declared size of a text field, 0 when the table or field is unknown or holds no text.
int32_t TextFieldSize(TFVDDatabaseData& database, const std::string& table, const std::string& field) {
    // Any engine Error, such as an unknown table name, gives size 0, so the literal still gets the
    // lossy check but is never reported as cut.
    try {
        TableHandle handle(database, Cp1252::FromUtf8(table));
        const int no = FindFieldDef(handle->FieldDefs(), Cp1252::FromUtf8(field));
        if (no < 0) return 0;
        const TFVDFieldDef& f = handle->FieldDefs()[size_t(no)];
        // Only string base types have a length limit here, so a literal set into a numeric field
        // gives 0 and is never cut.
        return IsStringType(f.BaseFieldType) ? f.FieldSize : 0;
    } catch (const Error&) {
        return 0;
    }
}

class Finder {
public:
    explicit Finder(TFVDDatabaseData& database) : FDatabase(database) {}

    // Works in two passes over one command: fieldOf is filled by token index from the UPDATE and
    // INSERT shapes, then every quoted literal is checked, whether it is named or not.
    void Command(const Tokens& t) {
        std::map<size_t, std::string> fieldOf;  // literal token -> "Table.Field"
        if (!t.empty() && t[0].Is(rwUPDATE) && t.size() > 2 && IsName(t[1])) {
            const std::string table = t[1].Text;
            int depth = 0;
            // Starting at 2 keeps t[i - 1] on the table name or later, and i + 2 < size keeps t[i
            // + 2] in range; for UPDATE T SET A = 'x', B = 'y' WHERE …, i = 3 sees SET before A,
            // then '=' and 'x', and t[6] is a comma, so token 5 maps to T.A.
            for (size_t i = 2; i + 2 < t.size(); ++i) {
                if (t[i].TokenType == tktLeftParenthesis) ++depth;
                if (t[i].TokenType == tktRightParenthesis) --depth;
                // Depth is updated before this test, so a WHERE inside parentheses does not end
                // the SET list; literals in the condition stay unnamed.
                if (depth == 0 && t[i].Is(rwWHERE)) break;
                const bool starts = t[i - 1].Is(rwSET) || t[i - 1].TokenType == tktComma;
                // Together with starts, this ties a literal to a field only when it is the whole
                // value, for example not 'a' || 'b'.
                const bool ends = i + 3 >= t.size() || t[i + 3].TokenType == tktComma || t[i + 3].Is(rwWHERE);
                if (depth == 0 && starts && IsName(t[i]) && t[i + 1].IsOperator("=") &&
                    t[i + 2].TokenType == tktQuotedString && ends)
                    fieldOf[i + 2] = table + "." + t[i].Text;
            }
        }
        // Only INSERT INTO T ( columns ) VALUES is recognised; an INSERT without a column list
        // names no field.
        if (t.size() > 4 && t[0].Is(rwINSERT) && t[1].Is(rwINTO) && IsName(t[2]) && t[3].TokenType == tktLeftParenthesis) {
            const std::string table = t[2].Text;
            std::vector<std::string> fields;
            size_t i = 4;
            for (; i < t.size() && t[i].TokenType != tktRightParenthesis; ++i)
                if (IsName(t[i])) fields.push_back(t[i].Text);
            // ++i steps past the closing parenthesis of the column list; if the list never closes,
            // i reaches size and nothing is named.
            if (++i < t.size() && t[i].Is(rwVALUES)) {
                // Each row: a value that is one literal alone between commas names its field.
                size_t column = 0;
                int depth = 0;
                for (++i; i < t.size(); ++i) {
                    const TTokenType type = t[i].TokenType;
                    // A parenthesis that brings depth to 1 opens a row and resets column; in
                    // VALUES ('a', 'b'), ('c', 'd'), 'c' maps to fields[0]. A literal inside
                    // deeper parentheses, such as a function call, is never at depth 1 and stays
                    // unnamed.
                    if (type == tktLeftParenthesis && ++depth == 1) column = 0;
                    else if (type == tktRightParenthesis) --depth;
                    else if (type == tktComma && depth == 1) ++column;
                    else if (depth == 1 && type == tktQuotedString && column < fields.size() &&
                             (t[i - 1].TokenType == tktLeftParenthesis || t[i - 1].TokenType == tktComma) &&
                             i + 1 < t.size() &&
                             (t[i + 1].TokenType == tktComma || t[i + 1].TokenType == tktRightParenthesis))
                        fieldOf[i] = table + "." + fields[column];
                }
            }
        }
        // Second pass: every quoted literal is checked, and fieldOf only decides whether a size
        // limit applies.
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].TokenType != tktQuotedString) continue;
            const auto named = fieldOf.find(i);
            TextWarning w;
            w.given = t[i].Text;
            std::string cp1252 = Cp1252::FromUtf8(w.given);
            // Lossy when the text read back from Windows-1252 differs from what was written.
            w.lossy = Cp1252::ToUtf8(cp1252) != w.given;
            if (named != fieldOf.end()) {
                w.field = named->second;
                // The key built above is split at its first dot into table and field.
                const size_t dot = w.field.find('.');
                auto known = FSizes.find(w.field);
                // Sizes are cached, including 0 for unknown fields, so a field set by many rows or
                // commands is looked up once.
                if (known == FSizes.end())
                    known = FSizes.emplace(w.field, TextFieldSize(FDatabase, w.field.substr(0, dot), w.field.substr(dot + 1))).first;
                const int32_t size = known->second;
                // The limit applies to the Windows-1252 byte count, not the UTF-8 length: 'é' is
                // two UTF-8 bytes but one stored byte, so 'éé' fits a field of size 2.
                if (size > 0 && cp1252.size() > size_t(size)) {
                    cp1252.resize(size_t(size));
                    w.cut = true;
                }
            }
            // A literal that is stored unchanged gives no warning; stored is built only for
            // reported literals, from the possibly cut bytes.
            if (!w.lossy && !w.cut) continue;
            w.stored = Cp1252::ToUtf8(cp1252);
            FWarnings.push_back(std::move(w));
        }
    }

    // Public so that FindTextWarnings can move the list out once all commands are done.
    std::vector<TextWarning> FWarnings;

private:
    TFVDDatabaseData& FDatabase;
    std::map<std::string, int32_t> FSizes;  // "Table.Field" -> text size, read once
};

}  // namespace

std::vector<TextWarning> FindTextWarnings(const std::string& utf8Statement, TFVDDatabaseData& database) {
    Finder finder(database);
    try {
        TFVDLexer lexer(utf8Statement, nullptr, true);
        // One Finder serves every command, so its size cache is shared across them.
        for (const TSQLCommand& command : lexer.Commands()) finder.Command(command.Tokens);
    } catch (const Error&) {
        // A statement the lexer rejects gives no warnings at all, even for the commands before the
        // error.
        return {};
    }
    return std::move(finder.FWarnings);
}

std::string WarningText(const TextWarning& w) {
    std::string why;
    if (w.lossy) why = "caractère(s) absent(s) de Windows-1252 remplacé(s) par « ? »";
    // With both flags set, the two reasons are joined by a comma, lossy first.
    if (w.cut) why += std::string(why.empty() ? "" : ", ") + "texte coupé à la longueur du champ";
    // An unnamed literal is described as a text of the statement rather than as a field.
    if (w.field.empty()) return "le texte « " + w.given + " » de l'instruction devient « " + w.stored + " » (" + why + ")";
    return w.field + " : « " + w.given + " » est enregistré « " + w.stored + " » (" + why + ")";
}

}  // namespace fvd
