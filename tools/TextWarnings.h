// Texts of a statement that the dossier cannot hold as written: a dossier's text is
// Windows-1252 with fixed lengths, so a character outside that code page becomes "?" and a
// text longer than its field is cut. Found before the statement runs, from its UTF-8 text
// and the dossier's field sizes: a literal set into a field (UPDATE … SET f = '…', INSERT …
// VALUES) names the field; any other literal is named by itself. A text that cannot be
// read as statements gives no warning (running it reports the error).
#pragma once

#include <string>
#include <vector>

namespace fvd {

class TFVDDatabaseData;

struct TextWarning {
    std::string field;   // "Table.Field", empty for a literal elsewhere in the statement
    std::string given;   // UTF-8, as written
    std::string stored;  // UTF-8, as the dossier will hold it
    bool cut = false;    // longer than the field
    bool lossy = false;  // characters outside Windows-1252
};

std::vector<TextWarning> FindTextWarnings(const std::string& utf8Statement, TFVDDatabaseData& database);
// One French line naming the field (or the statement), the text given and the text stored.
std::string WarningText(const TextWarning& warning);

}  // namespace fvd
