// The balance check's file beside the dossier: ';' between fields, a decimal comma, UTF-8 with
// a byte-order mark so that spreadsheet programs read the accents right, CRLF line ends. Four
// sections separated by an empty line: balances per account (first, with its fixed header),
// holdings per portfolio and security, rows per kind, and the exchange rates the run made up.
// Every amount has two decimals and every number is written the same whatever the locale.
// Writes under a passing name and renames it over the final one, so no half file is left.
#pragma once

#include <string>
#include <vector>

#include "migration/controle/ComptagesLignes.h"
#include "migration/controle/ControleSoldes.h"
#include "migration/controle/QuantitesTitres.h"
#include "migration/contexte/SuiviControle.h"

namespace fvd {

inline constexpr const char* kEnTeteSoldes =
    "Compte;Type;Devise;Solde Money;Solde Fintrove;Écart;Écart expliqué;Explication";

struct ResultatControle {
    std::vector<LigneSolde> soldes;
    std::vector<LigneQuantite> quantites;
    std::vector<ComptageGenre> comptages;
    std::vector<TauxInvente> tauxInventes;
};

// The whole file: sections, ';' separators, decimal commas, UTF-8 with a byte-order mark.
std::string ContenuCsvControle(const ResultatControle& r);
// Writes the file under a passing name, then renames it into place. Throws std::runtime_error
// (in French) when it cannot be written; nothing of it is left then.
void EcritCsvControle(const std::string& path, const std::string& contenu);

// A field quoted when it holds ';', '"' or a line end.
std::string ChampCsv(const std::string& texte);

// An OLE date as dd/mm/yyyy.
std::string DateControle(double oleDate);

}  // namespace fvd
