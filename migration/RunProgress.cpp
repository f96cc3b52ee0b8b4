/*
 * Drives the progress bars and the status line in fixed sequences. Each step advances pbTable by
 * one and pbTotal by the caller's count, then shows both bars. It then pumps events so that
 * "Annuler" can be seen, and pauses through the view.
 */
#include "migration/RunProgress.h"

#include "migration/TfMigration.h"

namespace fvd {

void MontreBarres(TfMigration& ctx, RunView& view) { view.Progress(ctx.pbTable, ctx.pbTotal); }

void Statut(TfMigration& ctx, RunView& view, const std::string& text) {
    (void)ctx;
    view.Status(text);
    view.Pump();
    view.Pause(250);
}

// Example: with pbTable at 3 and pbTotal at 100, Etape(ctx, view, 40) leaves them at 4 and 140. A
// count of 0 still moves pbTable by one.
void Etape(TfMigration& ctx, RunView& view, int n) {
    ctx.pbTable.iPosition += 1;
    ctx.pbTotal.iPosition += n;
    MontreBarres(ctx, view);
    view.Pump();
    view.Pause(250);
}

namespace {
void Remplit(TfMigration& ctx, RunView& view, ProgressBar& bar) {
    bar.iPosition = bar.iMaximum;
    MontreBarres(ctx, view);
    // Eleven pumps of 100 ms keep the filled bar on screen for about 1.1 s while events still get
    // through.
    for (int i = 0; i < 11; ++i) {
        view.Pump();
        view.Pause(100);
    }
}
}  // namespace

void TermineTable(TfMigration& ctx, RunView& view) { Remplit(ctx, view, ctx.pbTable); }
void TermineTotal(TfMigration& ctx, RunView& view) { Remplit(ctx, view, ctx.pbTotal); }

void PompeParfois(TfMigration& ctx, RunView& view) {
    // Only the draws 0 and 1 out of the ten remainders pump, so about one call in five.
    if (ctx.tiragePompe() % 10 <= 1) view.Pump();
}

void ErreurAppli(RunView& view, const std::string& sSource, const std::string& sRoutine, int iCode,
                 const std::string& sMessage) {
    view.AfficheErreurAppli(sSource, sRoutine, iCode, sMessage);
    throw SilentAbort();
}

}  // namespace fvd
