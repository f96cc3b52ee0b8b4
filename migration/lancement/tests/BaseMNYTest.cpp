// The run's one connection to the export: the schedules need it, a failed reopening leaves
// nothing of the earlier one behind, and closing takes the schedules with it.
#include <gtest/gtest.h>

#include <string>

#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "data/tests/ExportFixture.h"
#include "migration/lancement/BaseMNY.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {
namespace {

TEST(BaseMNY, OneConnectionOwnedByTheRun) {
    test::ExportFixture fx(test::kLignesMenage);
    TfMigration ctx;
    EXPECT_THROW(OuvreEcheancesActives(ctx), SourceError) << "no schedules without the export";

    OuvreBaseMNY(ctx, fx.Path());
    ASSERT_NE(ctx.adocSrce, nullptr);
    OuvreEcheancesActives(ctx);
    ASSERT_NE(ctx.qBILL, nullptr);
    EXPECT_TRUE(ctx.qBILL->Active());

    EXPECT_THROW(OuvreBaseMNY(ctx, test::CheminTemporaire("absent.db")), SourceError);
    EXPECT_EQ(ctx.adocSrce, nullptr) << "the earlier connection goes, whatever follows";
    EXPECT_EQ(ctx.qBILL, nullptr);

    OuvreBaseMNY(ctx, fx.Path());
    OuvreEcheancesActives(ctx);
    FermeBaseMNY(ctx);
    EXPECT_EQ(ctx.qBILL, nullptr) << "a query never outlives its connection";
    EXPECT_EQ(ctx.adocSrce, nullptr);
    FermeBaseMNY(ctx);   // closing twice is harmless
}

}  // namespace
}  // namespace fvd
