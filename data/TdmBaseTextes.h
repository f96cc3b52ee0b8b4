// The SQL texts of the dossier statements and queries, as the dossier engine runs them: one
// constant each, lines joined with "\n". The data module prepares some; the stages run the
// last-code counters of what they import themselves. Parameters are named markers
// (":DerCodeEcri") bound by value, never pasted into the text.
#pragma once

namespace fvd {

// Template clean-up.
inline constexpr const char* kSqlSupprChangedv = "DELETE FROM ChangeDV";
inline constexpr const char* kSqlSupprDevise = "DELETE FROM Devise WHERE Code <> 'EUR'";
inline constexpr const char* kSqlSupprRub = "DELETE FROM Rubrique";
inline constexpr const char* kSqlMajAffContrevaleur =
    "UPDATE Param\n"
    "SET Vn1=0\n"
    "WHERE Code='AFF_CONTREVALEUR'";

// Last-code counters.
inline constexpr const char* kSqlMajDerCodeEcri =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_ECRI', '', 'Dernier code écriture utilisé', :DerCodeEcri)";
inline constexpr const char* kSqlMajDerCodeVentil =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_VENTIL', '', 'Dernier code ventilation  utilisé', :DerCodeVentil)";
inline constexpr const char* kSqlMajDerCodeEcheanc =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_ECHEANC', '', 'Dernier code échéance utilisé', :DerCodeEcheanc)";
inline constexpr const char* kSqlMajDerCodeRub =
    "UPDATE Param\n"
    "SET Vn1=:DerCodeRub\n"
    "WHERE Code='DER_CODE_RUB'";
inline constexpr const char* kSqlMajDerCodeClasse =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_CLASSE', '', 'Dernier code classe utilisé', :DerCodeClasse)";
inline constexpr const char* kSqlMajDerCodeBanque =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_BQE', '', 'Dernier code banque utilisé', :DerCodeBanque)";
inline constexpr const char* kSqlMajDerCodeCpte =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_CPTE', '', 'Dernier code compte utilisé', :DerCodeCpte)";
inline constexpr const char* kSqlMajDerCodePortef =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_PORTEF', '', 'Dernier code portefeuille utilisé', :DerCodePortef)";
inline constexpr const char* kSqlMajDerCodeTiers =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_TIERS', '', 'Dernier code tiers  utilisé', :DerCodeTiers)";
inline constexpr const char* kSqlMajDerCodeTitre =
    "INSERT INTO Param (Code, Type, Lib, Vn1)\n"
    "VALUES ('DER_CODE_TITRE', '', 'Dernier code titre  utilisé', :DerCodeTitre)";

// Per-account counts of transactions, for the account totals.
inline constexpr const char* kSqlCpteNbOper =
    "SELECT \n"
    "   Cpte, Count(*) Nboper, Max(Nr) MaxNr\n"
    "FROM\n"
    "   Ecri\n"
    "GROUP BY\n"
    "   Cpte";

// Currencies the dossier rows use ("ecri" twice, as the statement has always read).
inline constexpr const char* kSqlDeviseUtil =
    "select devise from compte\n"
    "union\n"
    "select devise from portef\n"
    "union\n"
    "select devise from ecri\n"
    "union\n"
    "select devise from titre\n"
    "union\n"
    "select devise from ecri ";

}  // namespace fvd
