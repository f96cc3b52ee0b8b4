// The demonstration data set builds a complete export that every source query can read.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/ExportScript.h"
#include "data/JetQueryTexts.h"
#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "data/SourceTable.h"
#include "data/tests/ExportFixture.h"

namespace fvd {
namespace {

// The demo household must give every stage something to do: each query yields rows.
TEST(DemoDataSet, BuildsACompleteExportThatFeedsEveryQuery) {
    // Both scripts come from the source tree, and the rows script is listed after the table script
    // it fills.
    const std::string dir = std::string(FVD_SOURCE_DIR) + "/data/demo/";
    // A fresh temporary name, which the second build further down must find already holding the
    // export.
    const std::string path = test::CheminTemporaire("demo.db");
    ConstruitBaseExportee({dir + "schema.sql", dir + "demo.sql"}, path);
    {
        // The database lives in this block, so its connection ends before the rebuild attempt and
        // the file removal below.
        auto db = SourceDatabase::Open(path);
        struct Case {
            const char* szNom;
            const char* szTexte;
            const char* szParam;
            int iValeur;
            int nLignes;
        };
        // Each case is a query, an optional integer parameter and the row count the demo rows must
        // give; a parameterised query counts only the rows for that key, e.g. transaction 120
        // gives 2.
        const Case cases[] = {
            {"qCRNC", kQCRNC, nullptr, 0, 3},          {"qCatRecDep", kQCatRecDep, nullptr, 0, 1},
            {"qPay", kQPay, nullptr, 0, 9},            {"qTRN", kQTRN, nullptr, 0, 15},
            {"qTRNdetails", kQTRNdetails, "htrn", 120, 2}, {"qTRNv", kQTRNv, nullptr, 0, 2},
            {"qBILL", kQBILL, nullptr, 0, 1},          {"qTRNt", kQTRNt, nullptr, 0, 3},
            {"qCpteTresoACCT", kQCpteTresoACCT, "hacct", 5, 1},
        };
        for (const Case& c : cases) {
            SourceQuery q(*db, c.szTexte);
            if (c.szParam) q.SetParam(c.szParam, c.iValeur);
            int n = 0;
            // Rows are counted by stepping, so the test relies only on Open, Eof and Next.
            for (q.Open(); !q.Eof(); q.Next()) ++n;
            EXPECT_EQ(n, c.nLignes) << c.szNom;
        }
        // This query yields one row that carries both root category keys side by side.
        SourceQuery roots(*db, kQCatRecDep);
        roots.Open();
        EXPECT_EQ(roots.AsInteger("hCatRec"), 1);
        EXPECT_EQ(roots.AsInteger("hCatDep"), 2);
        // The filter drops classifications whose ctid is 0 or below; the demo keeps exactly 2.
        SourceTable ct(*db, "CT", "hct", "ctid > 0");
        int classifications = 0;
        for (ct.Open(); !ct.Eof(); ct.Next()) ++classifications;
        EXPECT_EQ(classifications, 2);
    }
    // A second build on the same path throws SourceError instead of replacing the file, so the
    // file is removed only afterwards.
    EXPECT_THROW(ConstruitBaseExportee({dir + "schema.sql"}, path), SourceError) << "never overwrites";
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace fvd
