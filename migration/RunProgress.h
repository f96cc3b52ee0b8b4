// The fixed sequences the run and the stages use to show progress and let "Annuler" through:
// status(text), step(n), the end-of-run bar fills and the stages' occasional pump. Pauses go
// through RunView::Pause, which the command line and the tests turn into nothing.
#pragma once

#include <string>

#include "migration/RunView.h"

namespace fvd {

struct TfMigration;

void Statut(TfMigration& ctx, RunView& view, const std::string& text);   // status, pump, 250 ms
void Etape(TfMigration& ctx, RunView& view, int n);                      // pbTable + 1, pbTotal + n
void MontreBarres(TfMigration& ctx, RunView& view);                      // show both bars as they are
void TermineTable(TfMigration& ctx, RunView& view);                      // fill pbTable, 11 × 100 ms
void TermineTotal(TfMigration& ctx, RunView& view);                      // fill pbTotal, 11 × 100 ms

// The hourglass for the length of a scope, taken off on every way out (also on errors).
class SablierActif {
public:
    explicit SablierActif(RunView& view) : FView(view) { FView.BusyCursor(true); }
    ~SablierActif() { FView.BusyCursor(false); }
    SablierActif(const SablierActif&) = delete;
    SablierActif& operator=(const SablierActif&) = delete;

private:
    RunView& FView;
};

// The rows of a stage's loop, shown to the view for the length of a scope (RunView::StepRows).
class StepRowsShown {
public:
    StepRowsShown(RunView& view, const SourceRows& rows) : FView(view) { FView.StepRows(&rows); }
    ~StepRowsShown() { FView.StepRows(nullptr); }
    StepRowsShown(const StepRowsShown&) = delete;
    StepRowsShown& operator=(const StepRowsShown&) = delete;

private:
    RunView& FView;
};

// For the stages' row loops: pumps on about two rows in ten (a draw from 0 to 9 at most 1,
// from the run's own generator).
void PompeParfois(TfMigration& ctx, RunView& view);

// The application error report with an already formatted message, then the silent abort.
[[noreturn]] void ErreurAppli(RunView& view, const std::string& sSource, const std::string& sRoutine, int iCode,
                              const std::string& sMessage);

}  // namespace fvd
