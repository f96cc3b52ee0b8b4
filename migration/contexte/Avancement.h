// The fixed sequences the run and the stages use to show progress and let "Annuler" through:
// status(text), step(n), the end-of-run bar fills and the stages' occasional pump. Pauses go
// through VueMigration::Pause, which the command line and the tests turn into nothing.
#pragma once

#include <string>

#include "migration/contexte/VueMigration.h"

namespace fvd {

struct TfMigration;

void Statut(TfMigration& ctx, VueMigration& view, const std::string& text);   // status, pump, 250 ms
void Etape(TfMigration& ctx, VueMigration& view, int n);                      // pbTable + 1, pbTotal + n
void MontreBarres(TfMigration& ctx, VueMigration& view);                      // show both bars as they are
void TermineTable(TfMigration& ctx, VueMigration& view);                      // fill pbTable, 11 × 100 ms
void TermineTotal(TfMigration& ctx, VueMigration& view);                      // fill pbTotal, 11 × 100 ms

// The hourglass for the length of a scope, taken off on every way out (also on errors).
class SablierActif {
public:
    explicit SablierActif(VueMigration& view) : FView(view) { FView.AfficheSablier(true); }
    ~SablierActif() { FView.AfficheSablier(false); }
    SablierActif(const SablierActif&) = delete;
    SablierActif& operator=(const SablierActif&) = delete;

private:
    VueMigration& FView;
};

// The rows of a stage's loop, shown to the view for the length of a scope (VueMigration::StepRows).
class StepRowsShown {
public:
    StepRowsShown(VueMigration& view, const SourceRows& rows) : FView(view) { FView.StepRows(&rows); }
    ~StepRowsShown() { FView.StepRows(nullptr); }
    StepRowsShown(const StepRowsShown&) = delete;
    StepRowsShown& operator=(const StepRowsShown&) = delete;

private:
    VueMigration& FView;
};

// For the stages' row loops: pumps on about two rows in ten (a draw from 0 to 9 at most 1,
// from the run's own generator).
void PompeParfois(TfMigration& ctx, VueMigration& view);

// The application error report with an already formatted message, then the silent abort.
[[noreturn]] void ErreurAppli(VueMigration& view, const std::string& sSource, const std::string& sRoutine, int iCode,
                              const std::string& sMessage);

}  // namespace fvd
