/*
 * Writes the migration report one line at a time: each UTF-8 line is converted to Windows-1252,
 * given a CRLF and flushed before the call returns. EcritRejet builds a reject or warning line
 * from three kept lookups on the exported database; the lookups are rebuilt when that database
 * changes. RejetteTransaction and DeviseOuDossier add the counting that EcritRejet leaves to its
 * callers. The header and summary helpers write fixed texts through EcritLog, which needs ctx.fLog
 * open.
 */
#include "migration/contexte/RapportMigration.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstring>

#include "data/JetQueryTexts.h"
#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "migration/contexte/FormatsRapport.h"
#include "migration/contexte/SuiviControle.h"
#include "migration/contexte/TfMigration.h"
#include "platform/Paths.h"

#ifndef FVD_VERSION_STRING
// Used when the build defines no FVD_VERSION_STRING; VersionProgramme returns it as given.
#define FVD_VERSION_STRING "0.0.0.0"
#endif

namespace fvd {

namespace {

std::string ToWindows1252(const std::string& utf8) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1252", &status);
    if (U_SUCCESS(status)) ucnv_setSubstChars(conv, "?", 1, &status);
    // Windows-1252 is a single-byte code page, so twice the UTF-16 length plus eight is more than
    // enough room.
    std::string out(static_cast<size_t>(text.length()) * 2 + 8, '\0');
    int32_t len = 0;
    if (U_SUCCESS(status)) {
        len = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), text.getBuffer(), text.length(),
                              &status);
    }
    if (conv) ucnv_close(conv);
    if (U_FAILURE(status)) {
        // Keep what needs no conversion rather than lose the line.
        std::string ascii;
        for (unsigned char c : utf8) ascii += c < 0x80 ? static_cast<char>(c) : '?';
        return ascii;
    }
    out.resize(len);
    return out;
}

// Two passes: the first call only measures. A negative result (an encoding error) gives an empty
// string. The arguments must be C values, which is why callers pass c_str().
std::string Format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(n > 0 ? n : 0, '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    return out;
}

// Runs a kept lookup for one value and closes it on every way out of EcritRejet.
struct OpenQuery {
    SourceQuery& q;
    // The destructor closes the query even when the code writing the line throws, so the kept
    // query can be opened again for the next reject.
    OpenQuery(SourceQuery& query, const char* param, int64_t value) : q(query) {
        q.SetParam(param, value);
        q.Open();
    }
    ~OpenQuery() { q.Close(); }
    OpenQuery(const OpenQuery&) = delete;
    OpenQuery& operator=(const OpenQuery&) = delete;
};

}  // namespace

RequetesRejet::RequetesRejet(const SourceDatabase& db)
    : source(&db), trn(db, kQTRNrej), acct(db, kQACCTrej), pay(db, kQPAYrej) {}

// The "wb" mode truncates an existing report and stops the C library from translating the "\r\n"
// that EcritLigne appends. errno is saved first, before the message is built.
std::unique_ptr<RapportMigration> RapportMigration::Cree(const std::string& path) {
    std::FILE* f = platform::OpenCFile(path, "wb");
    if (!f) {
        const int err = errno;
        throw ErreurRapport("Création impossible du compte rendu " + path + " : " + std::strerror(err), ErrorKind::Io,
                          err);
    }
    return std::unique_ptr<RapportMigration>(new RapportMigration(f));
}

RapportMigration::~RapportMigration() { Ferme(); }

// errno is cleared so that a failed write which sets no error code does not report an older one.
// Each line is flushed, so a failure shows up on the line that caused it.
void RapportMigration::EcritLigne(const std::string& utf8Line) {
    if (!FFile) throw ErreurRapport("Écriture dans un compte rendu fermé", ErrorKind::Internal);
    const std::string bytes = ToWindows1252(utf8Line) + "\r\n";
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size() || std::fflush(FFile) != 0) {
        const int err = errno;
        throw ErreurRapport(std::string("Écriture impossible dans le compte rendu : ") + std::strerror(err),
                          ErrorKind::Io, err);
    }
}

// Can be called more than once; after it, EcritLigne throws Internal.
void RapportMigration::Ferme() {
    if (FFile) std::fclose(FFile);
    FFile = nullptr;
}

void EcritLog(TfMigration& ctx, const std::string& line) {
    if (!ctx.fLog) throw ErreurRapport("Le compte rendu n'est pas ouvert", ErrorKind::Internal);
    ctx.fLog->EcritLigne(line);
}

// ctx.qRejets is remade when it was prepared for another connection, detected by comparing the
// pointer. The transaction is read first. The account lookup closes at the end of its block,
// before the payee lookup opens.
void EcritRejet(TfMigration& ctx, int htrn, const std::string& reason, bool isReject) {
    if (!ctx.adocSrce) throw ErreurRapport("La base de données exportée n'est pas ouverte", ErrorKind::Internal);
    const SourceDatabase& db = *ctx.adocSrce;
    const char* kind = isReject ? "Rejet transaction" : "Avertissement transaction";
    if (!ctx.qRejets || ctx.qRejets->source != &db) ctx.qRejets = std::make_unique<RequetesRejet>(db);
    RequetesRejet& r = *ctx.qRejets;

    OpenQuery trn(r.trn, "htrn", htrn);
    if (trn.q.Eof()) {
        // Begins with "Rejet" for warnings too, as the users' reports have always shown.
        EcritLog(ctx, Format("Rejet transaction (%d) pour %s : Transaction non trouvée !", htrn, reason.c_str()));
        return;
    }
    const int hacct = trn.q.AsInteger("hacct");
    std::string compte;
    {
        OpenQuery acct(r.acct, "hacct", hacct);
        compte = acct.q.Eof() ? "Compte non trouvé !" : acct.q.AsString("szFull");
    }
    const int lHpay = trn.q.AsInteger("lHpay");
    std::string tiers;
    // A payee handle below 1 means none, and the line then has no payee part.
    if (lHpay >= 1) {
        OpenQuery pay(r.pay, "hpay", lHpay);
        tiers = pay.q.Eof() ? Format(" pour le tiers (%d) Tiers non trouvé !", lHpay)
                            : Format(" pour le tiers (%d) %s", lHpay, pay.q.AsString("szFull").c_str());
    }
    // The amount is in ten-thousandths and is rounded to cents: 455000 gives (455000 + 50) / 100 =
    // 4550, shown as "45,50" with a French separator.
    EcritLog(ctx, Format("%s (%d) pour %s : Transaction du %s sur le compte (%d) %s pour un montant de %s%s, mémo = %s",
                         kind, trn.q.AsInteger("htrn"), reason.c_str(), DateCourte(trn.q.AsDateTime("dt")).c_str(),
                         hacct, compte.c_str(), MontantDeuxDecimales(trn.q.AsAmount("amt")).c_str(), tiers.c_str(),
                         trn.q.AsMemo("mMemo").c_str()));
}

// The count and the balance note are recorded before the line is written, so they stand even if
// the write throws.
void RejetteTransaction(TfMigration& ctx, int32_t htrn, int32_t iCompte, int64_t iMontant, const std::string& reason) {
    ++ctx.iNbRejets;
    NoteRejet(ctx, htrn, iCompte, iMontant);
    EcritRejet(ctx, htrn, reason, true);
}

std::string TexteDoublon(int32_t htrn) {
    return Format("Ecriture %d en doublon, seule la première est importée, la seconde est rejetée", htrn);
}

// An empty sDevise means the currency is unknown: this counts a warning and writes a non-reject
// line.
std::string DeviseOuDossier(TfMigration& ctx, int32_t htrn, const std::string& sDevise, int32_t lHcrncUser) {
    if (!sDevise.empty()) return sDevise;
    ++ctx.iNbWarnings;
    EcritRejet(ctx, htrn, Format("Code devise %d non trouvé, %s forcé", lHcrncUser, ctx.sDeviseDossier.c_str()),
               false);
    return ctx.sDeviseDossier;
}

std::string VersionProgramme() { return FVD_VERSION_STRING; }

void EcritEnTeteRapport(TfMigration& ctx) {
    EcritLog(ctx, "Outil de migration de fichier Microsoft Money 2005 vers Fintrove 9.6");
    EcritLog(ctx, "Version " + VersionProgramme());
    EcritLog(ctx, "Copyright © Quillmark. Tous droits réservés.");
    EcritLog(ctx, "");
    EcritLog(ctx, DateDuJour());
    EcritLog(ctx, "");
}

// Cancellation wins over any counts. Otherwise a single warning is enough for ATTENTION, and the
// line "0 transaction(s) rejetées" is still written.
std::vector<std::string> LignesResume(const TfMigration& ctx) {
    if (ctx.bAnnulation) return {"", "Traitement annulé par l'utilisateur"};
    if (ctx.iNbRejets > 0 || ctx.iNbWarnings > 0) {
        return {"", "ATTENTION", Format("%d transaction(s) rejetées", ctx.iNbRejets),
                Format("%d avertissement(s) sur les transaction(s)", ctx.iNbWarnings),
                "Un travail de correction et/ou de saisie manuelle des données importées est nécessaire."};
    }
    return {"", "Aucune transaction rejetée"};
}

void EcritResume(TfMigration& ctx) {
    for (const auto& line : LignesResume(ctx)) EcritLog(ctx, line);
}

}  // namespace fvd
