// One migration of a generated export of 100,000 bank transactions (plain entries, splits,
// transfer pairs and investment transactions in realistic proportions) into a dossier made
// from the template beside the programs. Reports the total time, the time of every stage
// (between the run's own status lines) and the peak memory of the process.
// Sizes 10,000, 100,000 and 300,000 transactions, smallest first: time per row and the CPU
// time show whether the run grows linearly, and the process's peak memory, which only grows,
// whether it stays bounded. FVD_BENCH_TRN=<rows> runs that one size instead.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "migration/contexte/TfMigration.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shape of the generated data set.
constexpr int kComptesBancaires = 4;   // hacct 1..4; hacct 5 is the portfolio tied to 1
// Account 5 is the portfolio tied to account 1: hacctRel in kReferences and hacctLink on its
// investment rows.
constexpr int kPortefeuille = 5;
// Payees are hpay 1..300; a payee of 0 on a row means none.
constexpr int kTiers = 300;
constexpr int kCategoriesFeuilles = 24;   // hcat 3..26 under the two roots
// Eight securities with 60 prices each give 480 SP rows, hsp 1..480.
constexpr int kTitres = 8;
constexpr int kCoursParTitre = 60;

// Owns one connection, closed on destruction; Exec runs one or more statements and turns any
// failure into an exception carrying SQLite's message.
class Sqlite {
public:
    explicit Sqlite(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    }
    ~Sqlite() { sqlite3_close(db_); }
    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // err may stay null, hence the empty text; it is freed once its message is copied.
            const std::string why = err ? err : "";
            sqlite3_free(err);
            throw std::runtime_error("generator SQL failed: " + why);
        }
    }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A prepared INSERT bound by position; 0 binds NULL through BindNull.
class Insert {
public:
    // A statement that fails to prepare throws, so the setters never work on a null statement.
    Insert(Sqlite& s, const char* sql) {
        if (sqlite3_prepare_v2(s.db(), sql, -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot prepare ") + sql);
    }
    ~Insert() { sqlite3_finalize(st_); }
    // Each setter binds one parameter and returns the statement, so a row is written as one chain
    // ending in Run; T binds with SQLITE_TRANSIENT, so SQLite keeps its own copy of the text.
    Insert& I(int col, long long v) { sqlite3_bind_int64(st_, col, v); return *this; }
    Insert& D(int col, double v) { sqlite3_bind_double(st_, col, v); return *this; }
    Insert& T(int col, const std::string& v) { sqlite3_bind_text(st_, col, v.c_str(), -1, SQLITE_TRANSIENT); return *this; }
    Insert& N(int col) { sqlite3_bind_null(st_, col); return *this; }
    // A step that does not end in SQLITE_DONE throws; otherwise the statement is reset and its
    // bindings cleared, so any parameter a later row leaves unbound goes in as NULL.
    void Run() {
        if (sqlite3_step(st_) != SQLITE_DONE) throw std::runtime_error("generator insert failed");
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

// Counts of what the generator wrote: lignes is every TRN row, including split parents (ventilees)
// and their children (lignesVentil).
struct Volumes {
    int lignes = 0, simples = 0, ventilees = 0, lignesVentil = 0, virements = 0, titres = 0;
};

// Fixed reference rows: four currencies with rates to hcrnc 1, two institutions, five accounts
// with account 2 in hcrnc 2 and the portfolio related to 1, one CT, and three categories: roots 1
// and 2 plus hcat 100 under hct 1.
const char* kReferences = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode, fHidden) VALUES
  (1, 'Euro', 'EUR', 0), (2, 'Dollar US', 'USD', 0), (3, 'Livre sterling', 'GBP', 0), (4, 'Franc suisse', 'CHF', 0);
INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES
  (2, 1, 0.8, 38367.5, 0), (3, 1, 1.45, 38367.5, 0), (4, 1, 0.65, 38367.5, 0), (2, 1, 0.78, 38311.0, 1);
INSERT INTO FI (hfi, szFull) VALUES (1, 'Banque du Port'), (2, 'Crédit des Vallées');
INSERT INTO ACCT (hacct, at, szFull, hacctRel, amtOpen, hcrnc, hfi, fFavorite) VALUES
  (1, 0, 'Compte courant', NULL, 12500000, 1, 1, 1),
  (2, 0, 'Compte USD', NULL, 0, 2, 1, 0),
  (3, 0, 'Livret', NULL, 50000000, 1, 2, 0),
  (4, 0, 'Compte joint', NULL, 3000000, 1, 2, 1),
  (5, 5, 'Portefeuille', 1, 0, 1, 1, 0);
INSERT INTO CT (hct, szFull, ctid) VALUES (1, 'Projets', 1);
INSERT INTO CAT (hcat, hct, nLevel, hcatParent, szFull, mComment, lConcept) VALUES
  (1, 0, 0, NULL, 'REVENUS', NULL, 0), (2, 0, 0, NULL, 'DÉPENSES', NULL, 0), (100, 1, 0, NULL, 'Maison', NULL, 0);
)SQL";

// Writes the whole export; returns what it holds.
Volumes GenereExport(const std::string& path, int nbLignes) {
    // The schema and reference rows go in one transaction through the test fixture before this
    // connection opens; _export records the source name.
    fvd::test::ExecuteSql(path, "BEGIN;\n" + fvd::test::TableScript() + kReferences +
                                    "\nCREATE TABLE _export (key TEXT NOT NULL, value TEXT);"
                                    "\nINSERT INTO _export VALUES ('source', 'bench.mny');\nCOMMIT;");
    Sqlite db(path);
    // Synchronous writes are off, the journal is kept in memory, and every generated row goes into
    // one transaction that the COMMIT at the end closes.
    db.Exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; BEGIN;");
    // A fixed seed makes the same build generate the same export on each run; every draw goes
    // through entre in sequence, so adding or moving a call changes all later rows.
    std::mt19937 rng(20050101);
    // Both bounds are inclusive, so entre(0, 3) == 0 happens one time in four.
    auto entre = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    {
        Insert cat(db, "INSERT INTO CAT (hcat, hct, nLevel, hcatParent, szFull, mComment, lConcept) "
                       "VALUES (?, 0, 1, ?, ?, NULL, 0)");
        for (int i = 0; i < kCategoriesFeuilles; ++i)
            cat.I(1, 3 + i).I(2, i < 4 ? 1 : 2).T(3, (i < 4 ? "Revenu " : "Dépense ") + std::to_string(i)).Run();
        Insert pay(db, "INSERT INTO PAY (hpay, szFull, mComment) VALUES (?, ?, ?)");
        for (int i = 1; i <= kTiers; ++i) {
            pay.I(1, i).T(2, "Tiers n°" + std::to_string(i));
            // Every seventh payee carries a comment; the rest get NULL.
            if (i % 7 == 0) pay.T(3, "fournisseur habituel"); else pay.N(3);
            pay.Run();
        }
        Insert sec(db, "INSERT INTO SEC (hsec, szFull, sct, hcrnc) VALUES (?, ?, 1, ?)");
        Insert sp(db, "INSERT INTO SP (hsp, hsec, dt, dPrice) VALUES (?, ?, ?, ?)");
        int hsp = 0;
        for (int s = 1; s <= kTitres; ++s) {
            // The last security is in hcrnc 2, the others in hcrnc 1; each gets 60 prices, 25
            // apart in dt, with hsp numbered on across securities.
            sec.I(1, s).T(2, "Fonds " + std::to_string(s)).I(3, s == kTitres ? 2 : 1).Run();
            for (int k = 0; k < kCoursParTitre; ++k)
                sp.I(1, ++hsp).I(2, s).D(3, 38000.0 + 25 * k).D(4, 50.0 + s + k * 0.25).Run();
        }
    }

    // ?7 feeds both amt and amtUser, and frq is always -1; each row written through this statement
    // binds all fifteen numbered parameters.
    Insert trn(db, "INSERT INTO TRN (htrn, hacct, hacctLink, dt, cs, hsec, amt, szId, hcat, frq, mMemo, grftt, act, "
                   "cFrqInst, lHcrncUser, amtUser, lHcls1, lHcls2, hbillHead, lHpay) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, -1, ?10, ?11, ?12, NULL, ?13, ?7, ?14, NULL, NULL, ?15)");
    Insert split(db, "INSERT INTO TRN_SPLIT (htrn, htrnParent, iSplit) VALUES (?, ?, ?)");
    Insert xfer(db, "INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (?, ?)");
    Insert inv(db, "INSERT INTO TRN_INV (htrn, dPrice, qty, amtCmn) VALUES (?, ?, ?, ?)");

    // Only account 2 is in hcrnc 2; every other account uses hcrnc 1.
    auto devise = [](int hacct) { return hacct == 2 ? 2 : 1; };
    // One bank row; amounts in ten-thousandths as Money stores them.
    auto ligne = [&](int htrn, int hacct, double dt, long long amt, int hcat, int hpay, const char* memo) {
        // Bank rows have no hacctLink, hsec or szId; hcat 0 and a null memo become NULL, and one
        // row in ten gets lHcls1 100, the CAT row under hct 1 in kReferences.
        trn.I(1, htrn).I(2, hacct).N(3).D(4, dt).I(5, entre(0, 2)).N(6).I(7, amt).N(8);
        if (hcat) trn.I(9, hcat); else trn.N(9);
        if (memo) trn.T(10, memo); else trn.N(10);
        trn.I(11, 0).N(12).I(13, devise(hacct));
        if (entre(0, 9) == 0) trn.I(14, 100); else trn.N(14);
        trn.I(15, hpay).Run();
    };

    Volumes v;
    // Each branch bumps htrn before using it, so rows are numbered from 1001 upward without gaps.
    int htrn = 1000;
    // The loop stops once lignes reaches nbLignes, so the total can pass it by up to four: at 9998
    // of 10000, a four-line split adds five rows and ends at 10003.
    while (v.lignes < nbLignes) {
        // dt takes one of 1501 whole values above 38000, plus .5 one time in four.
        const double dt = 38000.0 + entre(0, 1500) + (entre(0, 3) == 0 ? 0.5 : 0.0);
        const int hacct = entre(1, kComptesBancaires);
        // tirage 0..99 picks the kind: 0..9 split, 10..19 transfer, 20..24 investment, and the
        // other 75 plain entries.
        const int tirage = entre(0, 99);
        if (tirage < 10) {   // split parent with 2-4 lines
            const int parent = ++htrn;
            const int n = entre(2, 4);
            long long total = 0;
            std::vector<long long> montants;
            // Children are whole hundreds from -100 to -2,000,000, and the parent carries their
            // sum with no category; each child gets an expense category and no payee, and
            // TRN_SPLIT ties it to the parent with its index k.
            for (int k = 0; k < n; ++k) montants.push_back(-entre(1, 20000) * 100LL), total += montants.back();
            ligne(parent, hacct, dt, total, 0, entre(0, kTiers), "Courses ventilées");
            for (int k = 0; k < n; ++k) {
                ligne(++htrn, hacct, dt, montants[k], entre(7, 2 + kCategoriesFeuilles), 0, nullptr);
                split.I(1, htrn).I(2, parent).I(3, k).Run();
            }
            ++v.ventilees;
            v.lignesVentil += n;
            v.lignes += n + 1;
        } else if (tirage < 20) {   // transfer pair between two different accounts
            // hacct % 4 + 1 always names another account: 1 sends to 2, 4 to 1.
            const int vers = hacct % kComptesBancaires + 1;
            const long long amt = entre(1, 100000) * 100LL;
            // Across currencies the credited side gets five fourths: 800000 sent from account 1 to
            // account 2 credits 1000000.
            const long long recu = devise(vers) == devise(hacct) ? amt : amt * 5 / 4;
            for (int k = 0; k < 2; ++k) {
                const int cpt = k == 0 ? hacct : vers;
                // The pair is written here rather than through ligne, since both rows link to the
                // other account, carry grftt 2 and the "Virement" memo; TRN_XFER then ties htrn+1,
                // the debit, to htrn+2, the credit.
                trn.I(1, htrn + 1 + k).I(2, cpt).I(3, k == 0 ? vers : hacct).D(4, dt).I(5, 0).N(6)
                    .I(7, k == 0 ? -amt : recu).N(8).N(9).T(10, "Virement").I(11, 2).N(12).I(13, devise(cpt)).N(14)
                    .I(15, 0).Run();
            }
            xfer.I(1, htrn + 1).I(2, htrn + 2).Run();
            htrn += 2;
            ++v.virements;
            v.lignes += 2;
        } else if (tirage < 25) {   // investment transaction on the portfolio, cash from account 1
            const int hsec = entre(1, kTitres);
            const double prix = 50.0 + entre(0, 2000) / 100.0;
            const double qty = entre(1, 50);
            const int act = entre(0, 2) == 0 ? 2 : 1;   // sales are positive, purchases negative
            // Ten-thousandths, truncated: price 55.25 for 10 units gives 5,525,000, positive for a
            // sale (act 2, one time in three) and negative for a purchase.
            const long long montant = static_cast<long long>(prix * qty * 10000.0);
            const long long amt = act == 2 ? montant : -montant;
            trn.I(1, ++htrn).I(2, kPortefeuille).I(3, 1).D(4, dt).I(5, 0).I(6, hsec).I(7, amt).N(8).N(9).N(10)
                .I(11, 0).I(12, act).I(13, 1).N(14).I(15, 0).Run();
            // The TRN_INV row repeats price and quantity; one time in four amtCmn is 99000, else
            // 0.
            inv.I(1, htrn).D(2, prix).D(3, qty).I(4, entre(0, 3) == 0 ? 99000 : 0).Run();
            ++v.titres;
            ++v.lignes;
        } else {   // plain entry: expense mostly, income sometimes
            // One entry in ten is income of 100,000 to 40,000,000 in hcat 3..6; the rest are
            // expenses of 100 to 3,000,000 in 7..26, each with a payee 1..300 and, one time in
            // five, a memo.
            const bool revenu = entre(0, 9) == 0;
            const long long amt = revenu ? entre(1000, 400000) * 100LL : -entre(1, 30000) * 100LL;
            ligne(++htrn, hacct, dt, amt, revenu ? entre(3, 6) : entre(7, 2 + kCategoriesFeuilles),
                  entre(1, kTiers), entre(0, 4) == 0 ? "Note de l'opération" : nullptr);
            ++v.simples;
            ++v.lignes;
        }
    }
    db.Exec("COMMIT;");
    return v;
}

// Times the run between its own status lines (those ending in "..."); the stages' running
// counts in between are ignored.
class ChronoView : public fvd::VueMigration {
public:
    // A stage or part: the status text that opened it and the seconds added up for it.
    struct Etape {
        std::string texte;
        double secondes = 0;
    };
    std::vector<Etape> etapes;
    std::vector<std::string> erreurs;

    void Demarre() { debut_ = Clock::now(); }
    // Closes whatever part and stage are still open, so the last stage is timed up to the run's
    // return; time before the first line ending in "..." goes to no stage, since Cloture adds only
    // to an existing one.
    void Termine() {
        const auto now = Clock::now();
        CloturePartie(now);
        Cloture(now);
    }

    // Within a stage, the running counts ("Récupération des virements: 12 opérations") tell
    // its parts apart: a part lasts from its first count to the next part or stage.
    std::vector<Etape> parties;

    // Count lines name their part by the text before ':', so "Récupération des virements: 12
    // opérations" and a later "...: 24 opérations" stay one part; a new name closes the open part
    // first.
    void AfficheStatut(const std::string& text) override {
        const auto now = Clock::now();
        if (text.size() < 3 || text.compare(text.size() - 3, 3, "...") != 0) {
            const std::string partie = text.substr(0, text.find(':'));
            if (parties.empty() || !partieOuverte_ || parties.back().texte != partie) {
                CloturePartie(now);
                parties.push_back({partie, 0});
                partieOuverte_ = true;
            }
            return;
        }
        // A line ending in "..." closes the open part and stage and starts a new stage at zero,
        // timed from now; a closed part is never reopened, so the same name in a later stage gets
        // a new entry.
        CloturePartie(now);
        Cloture(now);
        etapes.push_back({text, 0});
        debut_ = now;
    }
    // Display, pause and cancel calls do nothing, confirmations always answer yes, and the
    // classification choice is index 0.
    void AfficheBarres(const fvd::BarreProgression&, const fvd::BarreProgression&) override {}
    void TraiteEvenements() override {}
    void Pause(int) override {}
    void AfficheSablier(bool) override {}
    void ActiveAnnulation(bool) override {}
    int MsgConfirmation(const fvd::TexteDialogue&) override { return fvd::idYes; }
    // Errors are kept and printed after the run.
    void MsgErreur(const fvd::TexteDialogue& d) override { erreurs.push_back(d.sInstruction + " " + d.sContenu); }
    void AfficheErreurAppli(const std::string& s, const std::string& r, int c, const std::string& m) override {
        erreurs.push_back(s + "/" + r + "/" + std::to_string(c) + ": " + m);
    }
    int ChoisitClassification(const std::vector<fvd::Classification>&) override { return 0; }

private:
    // Adds the open part's time, then restarts the part clock at now even when no part was open,
    // so the next part starts from this moment.
    void CloturePartie(Clock::time_point now) {
        if (partieOuverte_) parties.back().secondes += std::chrono::duration<double>(now - debutPartie_).count();
        partieOuverte_ = false;
        debutPartie_ = now;
    }
    void Cloture(Clock::time_point now) {
        if (!etapes.empty()) etapes.back().secondes += std::chrono::duration<double>(now - debut_).count();
        debut_ = now;
    }
    Clock::time_point debut_;
    Clock::time_point debutPartie_;
    bool partieOuverte_ = false;
};

// A counter name from a status line: "Récupération des opérations. Veuillez patienter..." gives
// "opérations"; the driver's other lines keep their first words.
std::string NomCourt(const std::string& statut) {
    // The name stops at the first '.' or ':', loses the "Récupération des " prefix and turns
    // spaces into '_'.
    std::string s = statut.substr(0, statut.find_first_of(".:"));
    const std::string prefixe = "Récupération des ";
    if (s.compare(0, prefixe.size(), prefixe) == 0) s = s.substr(prefixe.size());
    for (char& c : s)
        if (c == ' ') c = '_';
    // Cut at 28 bytes, never inside a UTF-8 character.
    size_t n = std::min<size_t>(s.size(), 28);
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    // If byte 28 is the second byte of an é, the cut moves back and the name keeps 27 bytes.
    return s.substr(0, n);
}

double PicMemoireMo() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // ru_maxrss is the process's peak resident size so far, so it covers the generator as well as
    // the run.
    return ru.ru_maxrss / 1024.0;   // kilobytes on Linux
}

int LignesDemandees(int64_t taille) {
    const char* env = std::getenv("FVD_BENCH_TRN");
    // A missing, zero, negative or non-numeric FVD_BENCH_TRN falls back to the benchmark argument,
    // since atoi gives 0 for text.
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : int(taille);
}

// User and system time of the process so far, in seconds: less noisy than the clock on a
// loaded machine.
double TempsProcesseur() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // Seconds and microseconds of user and system time are summed apart, then the microseconds are
    // scaled.
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void BM_MigrationComplete(benchmark::State& state) {
    namespace fs = std::filesystem;
    const std::string dossier = fvd::test::CheminTemporaire("bench.fvd");
    const std::string exportDb = fvd::test::CheminTemporaire("bench_export.db");
    // The log sits beside the dossier: the last four characters, ".fvd" of "bench.fvd", give way
    // to "_log.txt".
    const std::string log = dossier.substr(0, dossier.size() - 4) + "_log.txt";
    const int nbLignes = LignesDemandees(state.range(0));

    const auto g0 = Clock::now();
    // Generation is timed apart, before the loop, and peak memory is read after it, so
    // peak_before_run_MB shows what the generator reached.
    const Volumes v = GenereExport(exportDb, nbLignes);
    const double generation = std::chrono::duration<double>(Clock::now() - g0).count();
    const double memoireAvant = PicMemoireMo();

    ChronoView view;
    bool ok = false;
    int rejets = 0;
    double total = 0, processeur = 0;
    // One module outlives the loop while each iteration gets a fresh context pointing at it; with
    // Iterations(1) the loop runs once, so the counters below are that run's.
    fvd::TdmBase dm;   // the program's module, as main() hands it to the run
    for (auto _ : state) {
        fvd::TfMigration ctx;
        ctx.dmBase = &dm;
        ctx.sNomFicMNY = "/bench/Mes comptes.mny";
        ctx.sNomFicFVD = dossier;
        ctx.sNomFicLog = log;
        ctx.sNom = "Banc";
        ctx.sPrenom = "Essai";
        ctx.sNomFicExportExistant = exportDb;
        // The clocks are read just around LanceMigration, so only the run falls in total_s and
        // cpu_s.
        const auto t0 = Clock::now();
        const double p0 = TempsProcesseur();
        view.Demarre();
        fvd::LanceMigration(ctx, view);
        view.Termine();
        total = std::chrono::duration<double>(Clock::now() - t0).count();
        processeur = TempsProcesseur() - p0;
        ok = ctx.bTrtOK;
        rejets = ctx.iNbRejets;
    }

    state.counters["total_s"] = total;
    state.counters["cpu_s"] = processeur;
    // E.g. 2.5 s of CPU for 100,000 rows gives 25 µs per transaction.
    state.counters["cpu_us_per_trn"] = processeur * 1e6 / nbLignes;
    state.counters["generation_s"] = generation;
    state.counters["peak_MB"] = PicMemoireMo();
    state.counters["peak_before_run_MB"] = memoireAvant;
    state.counters["trn_rows"] = v.lignes;
    state.counters["rejects"] = rejets;
    std::error_code ec;
    // Read before the dossier is deleted below; the error code keeps a missing file from throwing.
    state.counters["dossier_MB"] = static_cast<double>(fs::file_size(dossier, ec)) / (1024.0 * 1024.0);

    const ChronoView::Etape* lente = nullptr;
    int i = 0;
    for (const auto& e : view.etapes) {
        char nom[64];
        // The two-digit index keeps stage counters in run order when listed by name; "s" plus two
        // digits, "_" and at most 28 bytes fits the 64-byte buffer.
        std::snprintf(nom, sizeof nom, "s%02d_%s", ++i, NomCourt(e.texte).c_str());
        state.counters[nom] = e.secondes;
        // lente points into view.etapes, which nothing changes after this loop.
        if (!lente || e.secondes > lente->secondes) lente = &e;
    }
    for (const auto& p : view.parties) {
        if (p.secondes < 0.01) continue;   // the small reference stages' counts
        state.counters["part_" + NomCourt(p.texte)] = p.secondes;
    }
    std::fprintf(stderr, "export: %d TRN rows = %d plain, %d split parents + %d lines, %d transfer pairs, %d investment\n",
                 v.lignes, v.simples, v.ventilees, v.lignesVentil, v.virements, v.titres);
    for (const auto& e : view.etapes) std::fprintf(stderr, "%8.3f s  %s\n", e.secondes, e.texte.c_str());
    for (const auto& p : view.parties)
        if (p.secondes >= 0.01) std::fprintf(stderr, "%8.3f s    part: %s\n", p.secondes, p.texte.c_str());
    if (lente) std::fprintf(stderr, "slowest stage: %s (%.3f s of %.3f s)\n", lente->texte.c_str(), lente->secondes, total);
    for (const auto& e : view.erreurs) std::fprintf(stderr, "error: %s\n", e.c_str());

    // A failed run is flagged, but the counters and times set above stay in its report.
    if (!ok) state.SkipWithError("the migration did not end well (see the report)");
    fs::remove(dossier, ec);
    fs::remove(exportDb, ec);
    // The log is deleted only after a good run without FVD_BENCH_KEEP_LOG; otherwise its path is
    // printed.
    if (ok && !std::getenv("FVD_BENCH_KEEP_LOG")) fs::remove(log, ec);
    else std::fprintf(stderr, "report: %s\n", log.c_str());
}

// Each size runs one migration; UseRealTime reports wall time, while CPU time comes through cpu_s.
BENCHMARK(BM_MigrationComplete)->Arg(10000)->Arg(100000)->Arg(300000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
