// Builds small exported Money databases for tests: the shared table script, a few rows of SQL
// and the closing _export row, in a temporary file removed when the fixture goes away.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fvd::test {

// Reads the whole file in binary mode, so the bytes come back unchanged; a missing or unreadable
// file throws runtime_error with its path.
inline std::string LitFichier(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every fixture starts from the demo's own table script, so tests and the demo share one set of
// tables.
inline std::string TableScript() { return LitFichier(std::string(FVD_SOURCE_DIR) + "/data/demo/schema.sql"); }

// sqlite3_open creates the file when absent; sqlite3_exec runs every statement of the script in
// turn and stops at the first error.
inline void ExecuteSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it, and the connection is closed before
    // throwing, so a failed script leaves no open handle.
    const std::string why = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture SQL failed: " + why);
}

// The process id and a per-process counter keep names apart across concurrent test processes and
// across calls in one process, e.g. the third call in process 4242 gives fvdtest_4242_3_export.db.
inline std::string CheminTemporaire(const std::string& name) {
    static int counter = 0;
    return (std::filesystem::temp_directory_path() /
            ("fvdtest_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + name))
        .string();
}

// An exported database holding the given rows; the file is deleted with the fixture.
class ExportFixture {
public:
    // The rows follow the table script. With complete false, the _export table is left out, and
    // SourceDatabase::Open then refuses the file as Corrupt.
    explicit ExportFixture(const std::string& rows, bool complete = true) : FPath(CheminTemporaire("export.db")) {
        // One transaction: building the tables statement by statement would sync the file each time.
        ExecuteSql(FPath, "BEGIN;\n" + TableScript() + rows +
                              (complete ? "\nCREATE TABLE _export (key TEXT NOT NULL, value TEXT);"
                                         "\nINSERT INTO _export VALUES ('source', 'test.mny');"
                                       : "") +
                              "\nCOMMIT;");
    }
    // The error_code form keeps the destructor from throwing when the file is already gone.
    ~ExportFixture() {
        std::error_code ignored;
        std::filesystem::remove(FPath, ignored);
    }
    const std::string& Path() const { return FPath; }

private:
    // Set in the initialiser list, before the constructor body hands it to ExecuteSql.
    std::string FPath;
};

// A few rows of every table the queries read: two accounts in EUR and USD, a portfolio, a
// split, a transfer, an investment transaction and one active bill series.
inline const char* kLignesMenage = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode, fHidden) VALUES
  (1, 'Euro', 'EUR', 0), (2, 'Dollar US', 'USD', 0), (3, 'Livre sterling', 'GBP', 0),
  (4, 'Devise sans code', '  ', 0), (5, 'Yen', 'JPY', 1);
INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES
  (2, 1, 0.8, 38367.5, 0), (3, 1, 1.45, 38367.5, 0), (2, 1, 0.78, 38311.0, 1);
INSERT INTO FI (hfi, szFull) VALUES (1, 'Banque du Port');
INSERT INTO ACCT (hacct, at, szFull, hacctRel, amtOpen, hcrnc, hfi, fFavorite) VALUES
  (1, 0, 'Compte courant', NULL, 12500000, 1, 1, 1),
  (2, 0, 'Compte USD', NULL, 0, 2, 1, 0),
  (3, 5, 'Portefeuille', 1, 0, 1, 1, 0);
INSERT INTO CT (hct, szFull, ctid) VALUES (1, 'Projets', 1), (2, 'Sans champ', 0);
INSERT INTO CAT (hcat, hct, nLevel, hcatParent, szFull, mComment, lConcept) VALUES
  (1, 0, 0, NULL, 'REVENUS', NULL, 0), (2, 0, 0, NULL, 'DÉPENSES', NULL, 0),
  (3, 0, 1, 1, 'Salaire', 'net', 0), (4, 0, 1, 2, 'Alimentation', NULL, 0),
  (5, 1, 0, NULL, 'Maison', NULL, 0);
INSERT INTO PAY (hpay, szFull, mComment) VALUES (1, 'Boulangerie Martin', NULL), (2, 'Employeur SA', NULL),
  (3, 'Jamais utilisé', NULL);
INSERT INTO SEC (hsec, szFull, sct, hcrnc) VALUES (1, 'Fonds Europe', 1, 1);
INSERT INTO SP (hsp, hsec, dt, dPrice) VALUES (1, 1, 38367.0, 101.5), (2, 1, 38384.0, NULL);
-- 10: plain expense with payee; 11: income; 12-14: split; 15/16: transfer; 17: investment
-- with details; 18: investment without details; 19: produced by the bill series 1.
INSERT INTO TRN (htrn, hacct, hacctLink, dt, cs, hsec, amt, szId, hcat, frq, mMemo, grftt, act, cFrqInst,
                 lHcrncUser, amtUser, lHcls1, lHcls2, hbillHead, lHpay) VALUES
  (10, 1, NULL, 38367.75, 1, NULL, -455000, '123', 4, -1, 'Pain et croissants', 0, NULL, NULL, 1, -455000, 5, NULL, NULL, 1),
  (11, 1, NULL, 38384.0, 1, 0, 25000000, NULL, 3, -1, NULL, 0, NULL, NULL, 1, 25000000, NULL, NULL, NULL, 2),
  (12, 1, NULL, 38421.0, 0, NULL, -1000000, NULL, NULL, -1, 'Courses', 0, NULL, NULL, 1, -1000000, NULL, NULL, NULL, 0),
  (13, 1, NULL, 38421.0, 0, NULL, -600000, NULL, 4, -1, NULL, 0, NULL, NULL, 1, -600000, NULL, NULL, NULL, 0),
  (14, 1, NULL, 38421.0, 0, NULL, -400000, NULL, 4, -1, NULL, 0, NULL, NULL, 1, -400000, NULL, NULL, NULL, 0),
  (15, 1, 2, 38533.0, 0, NULL, -2000000, NULL, NULL, -1, 'Vers USD', 2, NULL, NULL, 1, -2000000, NULL, NULL, NULL, 0),
  (16, 2, 1, 38533.0, 0, NULL, 2500000, NULL, NULL, -1, 'Vers USD', 2, NULL, NULL, 2, 2500000, NULL, NULL, NULL, 0),
  (17, 3, 1, 38717.0, 0, 1, -1015000, NULL, NULL, -1, NULL, 0, 1, NULL, 1, -1015000, NULL, NULL, NULL, 0),
  (18, 3, NULL, 38717.0, 0, 1, 0, NULL, NULL, -1, NULL, 0, 2, NULL, 1, 0, NULL, NULL, NULL, 0),
  (19, 1, NULL, 38384.0, 0, NULL, -800000, NULL, 4, 3, 'Loyer', 0, NULL, 1.0, 1, -800000, NULL, NULL, 1, 1);
INSERT INTO TRN_SPLIT (htrn, htrnParent, iSplit) VALUES (14, 12, 1), (13, 12, 0);
INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (15, 16);
INSERT INTO TRN_INV (htrn, dPrice, qty, amtCmn) VALUES (17, 101.5, 10.0, 0);
INSERT INTO BILL (hbill, st, frq, cFrqInst, dt, iinstNextUnpaid, dtMax, cInstMax, hbillHead, lHtrn) VALUES
  (1, 0, 3, 1.0, 38384.0, 1, 40179.0, -1, 1, 19),
  (2, 0, 3, 1.0, 38412.0, 2, 40179.0, -1, 1, 19);
)SQL";

}  // namespace fvd::test
