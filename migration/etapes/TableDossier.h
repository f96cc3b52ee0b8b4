// Dossier components for the reference stages, on the run's database "dbnCible": tables open on
// idxPrimaryKey and close (cancelling a pending insert) when they go out of scope; an index
// switched for a name search goes back to idxPrimaryKey on every way out; the Param last-code
// statements run with their integer parameter bound, never pasted into the text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/access/components/Table.h"

namespace fvd {

// Opens the named dossier table with idxPrimaryKey active.
std::unique_ptr<TFVDTable> OuvreTableDossier(const std::string& sTable);

// Switches a table to another index for the length of a scope.
class IndexProvisoire {
public:
    IndexProvisoire(TFVDTable& table, const std::string& sIndex);
    ~IndexProvisoire();
    IndexProvisoire(const IndexProvisoire&) = delete;
    IndexProvisoire& operator=(const IndexProvisoire&) = delete;

private:
    TFVDTable& FTable;
};

// Whether a row of the table has this text in the field that index sIndex orders by; the
// empty text is the null key, taken once a row has no name there.
bool NomPris(TFVDTable& table, const std::string& sIndex, const std::string& sNom);

// sNom when free, otherwise sNom, a blank and the handle (the second "Courant" is "Courant 14").
std::string NomLibreOuSuffixe(TFVDTable& table, const std::string& sIndex, const std::string& sNom,
                              int32_t handle);

// A UTF-8 text as a key value of a text field (the dossier keeps 8-bit text).
TFVDVariant TexteCle(const std::string& utf8);
// A date (days since 1899-12-30) as a key value of a date field.
TFVDVariant DateCle(double oleDate);

// Whether the table has a row whose integer primary key is code (the table stays on that row).
bool CodeExiste(TFVDTable& table, int32_t code);
bool CodeExiste(TFVDTable& table, const std::string& code);

// The date part of a date-time (days since 1899-12-30; the time of day goes), and 1 January
// 2000 for a date in or after the year 2200, which Money uses for "no date".
double DateOuAn2000(double oleDateHeure);

// Runs one Param statement (two lines: the INSERT/UPDATE and its VALUES/SET part, and so on)
// with its integer parameter.
void ExecuteParamDerCode(const std::string& sTexte, const std::string& sParam, int32_t valeur);

// The local clock as the dossier's date fields take it: now, and today at midnight.
double MaintenantLocal();
double AujourdHuiLocal();

}  // namespace fvd
