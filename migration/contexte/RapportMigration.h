// The migration report: a plain-text file beside the dossier, CRLF line ends, in the Windows
// ANSI code page (Windows-1252) without byte-order mark. Every write goes to the file at once,
// so a run that dies leaves every line written so far. A write failure throws ErreurRapport.
// EcritRejet reads the transaction, account and payee from the open exported database.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/SourceQuery.h"
#include "platform/Error.h"

namespace fvd {

struct TfMigration;

// A report that cannot be created or written (Io, with the system's error number when there is
// one, so that its cause can be named), or one used when it is not open (Internal).
class ErreurRapport : public Error {
public:
    explicit ErreurRapport(const std::string& what, ErrorKind kind = ErrorKind::Io, int err = 0)
        : Error(kind, what), FErrno(err) {}
    int Errno() const { return FErrno; }

private:
    int FErrno;
};

class RapportMigration {
public:
    // Creates or truncates the file.
    static std::unique_ptr<RapportMigration> Cree(const std::string& path);
    ~RapportMigration();
    RapportMigration(const RapportMigration&) = delete;
    RapportMigration& operator=(const RapportMigration&) = delete;

    void EcritLigne(const std::string& utf8Line);   // Windows-1252, unknown characters as "?"
    void Ferme();

private:
    explicit RapportMigration(std::FILE* f) : FFile(f) {}
    std::FILE* FFile;
};

// One line (an empty text writes an empty line).
void EcritLog(TfMigration& ctx, const std::string& line);

// The three lookups of a reject line (transaction, account, payee), prepared once per
// connection to the exported database: the run keeps them in ctx.qRejets and drops them with
// the connection (FermeBaseMNY).
struct RequetesRejet {
    explicit RequetesRejet(const SourceDatabase& db);
    const SourceDatabase* source;
    SourceQuery trn, acct, pay;
};

// One reject (isReject) or warning line about the Money transaction htrn; the caller counts it.
void EcritRejet(TfMigration& ctx, int htrn, const std::string& reason, bool isReject);

// A transaction left out of the dossier: counted, noted for the balance check (the account it was
// meant for and the signed amount that account would have carried) and written as a reject line.
void RejetteTransaction(TfMigration& ctx, int32_t htrn, int32_t iCompte, int64_t iMontant, const std::string& reason);

// Why a transaction whose code the dossier already holds is left out.
std::string TexteDoublon(int32_t htrn);

// The account's currency, or, when the dossier knows none for it, the dossier's own with a
// counted warning line naming Money's currency handle lHcrncUser.
std::string DeviseOuDossier(TfMigration& ctx, int32_t htrn, const std::string& sDevise, int32_t lHcrncUser);

// The six header lines: title, version, rights holder, empty, today's date, empty.
void EcritEnTeteRapport(TfMigration& ctx);

// An empty line and the summary of a run that went past the template step.
void EcritResume(TfMigration& ctx);
std::vector<std::string> LignesResume(const TfMigration& ctx);   // the same lines, empty one first

// The program's four-part version, "9.6.0.1".
std::string VersionProgramme();

}  // namespace fvd
