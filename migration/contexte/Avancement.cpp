/*
 * Paces the run's visible progress. The status and step calls each update the view, let it process
 * pending events so a cancel can register, then pause. The fill helpers set one bar to its maximum
 * and hold it on screen. PompeParfois pumps only on a share of the stages' rows.
 */
#include "migration/contexte/Avancement.h"

#include "migration/contexte/TfMigration.h"

namespace fvd {

void MontreBarres(TfMigration& ctx, VueMigration& view) { view.AfficheBarres(ctx.pbTable, ctx.pbTotal); }

void Statut(TfMigration& ctx, VueMigration& view, const std::string& text) {
    (void)ctx;
    view.AfficheStatut(text);
    view.TraiteEvenements();
    view.Pause(250);
}

// pbTable always moves by exactly one per call, while pbTotal moves by n. So Etape(ctx, view, 0)
// advances only the table bar.
void Etape(TfMigration& ctx, VueMigration& view, int n) {
    ctx.pbTable.iPosition += 1;
    ctx.pbTotal.iPosition += n;
    MontreBarres(ctx, view);
    view.TraiteEvenements();
    view.Pause(250);
}

namespace {
void Remplit(TfMigration& ctx, VueMigration& view, BarreProgression& bar) {
    // Only the chosen bar is set to its maximum; MontreBarres then redraws both as they stand.
    bar.iPosition = bar.iMaximum;
    MontreBarres(ctx, view);
    for (int i = 0; i < 11; ++i) {
        view.TraiteEvenements();
        view.Pause(100);
    }
}
}  // namespace

void TermineTable(TfMigration& ctx, VueMigration& view) { Remplit(ctx, view, ctx.pbTable); }
void TermineTotal(TfMigration& ctx, VueMigration& view) { Remplit(ctx, view, ctx.pbTotal); }

void PompeParfois(TfMigration& ctx, VueMigration& view) {
    // Remainders 0 and 1 out of ten pump, so roughly two calls in ten let events through.
    if (ctx.tiragePompe() % 10 <= 1) view.TraiteEvenements();
}

void ErreurAppli(VueMigration& view, const std::string& sSource, const std::string& sRoutine, int iCode,
                 const std::string& sMessage) {
    view.AfficheErreurAppli(sSource, sRoutine, iCode, sMessage);
    throw AbandonSilencieux();
}

}  // namespace fvd
