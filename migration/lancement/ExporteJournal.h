// Reading the converter's progress log the way the export step does: always from a private
// copy (log2.txt), never from the file the converter is writing. The table count comes from
// the first line holding "> Adding tables" (or the copy's last line); finished tables are the
// lines holding "< endCopyTable" except the last line, which may still be half written.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace fvd {

// The integer value of `text`: leading blanks and a sign allowed, anything else gives 0.
long ValeurEntiere(const std::string& text);

// The table count announced in the log's lines (0 when absent or not a plain integer).
long NbTablesAnnonce(const std::vector<std::string>& lines);

struct AvancementExport {
    int iTablesFinies = 0;
    std::string sDerniereLigne;
};
AvancementExport LitAvancement(const std::vector<std::string>& lines);

// Copies `log` over `copy`, reads the copy's lines and deletes it. A missing log gives no line;
// a copy that fails gives none either, its error in *pErreur when given (a full disk).
std::vector<std::string> LitCopieJournal(const std::string& log, const std::string& copy,
                                         std::error_code* pErreur = nullptr);

}  // namespace fvd
