// The stages' occasional pump: about two rows in ten, and the same rows for every run, so a
// test that acts on a pump (an "Annuler" pressed mid-stage) sees the same run each time.
#include <gtest/gtest.h>

#include <vector>

#include "migration/contexte/Avancement.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ScriptedView.h"

namespace fvd {
namespace {

std::vector<int> RangsPompes(TfMigration& ctx) {
    test::ScriptedView view;
    std::vector<int> rangs;
    for (int rang = 0; rang < 1000; ++rang) {
        const int avant = view.pompes;
        PompeParfois(ctx, view);
        if (view.pompes > avant) rangs.push_back(rang);
    }
    return rangs;
}

TEST(PompeParfois, AboutTwoRowsInTenOnTheSameRowsForEveryRun) {
    TfMigration premier, second;
    const std::vector<int> rangs = RangsPompes(premier);
    EXPECT_GT(rangs.size(), 150u);
    EXPECT_LT(rangs.size(), 250u);
    EXPECT_EQ(RangsPompes(second), rangs);
}

}  // namespace
}  // namespace fvd
