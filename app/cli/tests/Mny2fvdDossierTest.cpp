// What mny2fvd leaves at the dossier path: a dossier the engine reads back after a run from an
// export, and the earlier dossier untouched after a run that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/cli/Mny2fvd.h"
#include "app/cli/tests/Mny2fvdRun.h"
#include "data/ExportScript.h"
#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "engine/storage/file/DBHeader.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;

using test::Lance;
using test::Repertoire;

// Builds an export database from the demo schema and data scripts, runs mny2fvd on it with --nom,
// then reopens the resulting dossier through the engine to read back what the run stored.
TEST(Mny2fvdDossier, FromTheDemoExportTheDossierRowAndCountersReadBack) {
    Repertoire d;
    const std::string demo = std::string(FVD_SOURCE_DIR) + "/data/demo/";
    ConstruitBaseExportee({demo + "schema.sql", demo + "demo.sql"}, d / "demo.db");
    Lance({"--from-export", d / "demo.db", "--out", d / "Demo.fvd", "--nom", "Durand", "--yes"});
    ASSERT_TRUE(fs::exists(d / "Demo.fvd"));

    TdmBase dm;
    dm.OuvreBaseFVD(d / "Demo.fvd");
    dm.tDossier.Open();
    // The dossier table holds exactly one row after a run, so the field reads below look at that
    // row.
    ASSERT_EQ(dm.tDossier.RecordCount(), 1);
    EXPECT_EQ(dm.tDossier.FieldByName("Lib").AsString(), "Durand");
    // Rmq is a fixed heading, a CRLF, then the export path exactly as it was given on the command
    // line.
    EXPECT_EQ(dm.tDossier.FieldByName("Rmq").AsString(), "Récupération MS Money 2005 : \r\n" + (d / "demo.db"));
    // The Param table is reached by database name through kDbnCible rather than through dm, and
    // each counter must be found on the primary-key index.
    TFVDTable param("tParam");
    param.SetDatabaseName(kDbnCible);
    param.SetTableName("Param");
    param.SetIndexName("idxPrimaryKey");
    param.Open();
    for (const char* code : {"DER_CODE_ECRI", "DER_CODE_VENTIL", "DER_CODE_ECHEANC"}) {
        EXPECT_TRUE(param.FindKey({TFVDVariant::Ansi(code)})) << code;
    }
    // Closes the dossier before the Repertoire destructor removes the folder it sits in.
    dm.FermeBaseFVD();
}

// The export loses its CT table, so the run starts and then fails with status 2; the existing
// dossier must come out byte for byte as it was.
TEST(Mny2fvdDossier, ARunFailingAfterTheTemplateCopyLeavesTheOldDossierUntouched) {
    Repertoire d;
    test::ExportFixture sansCT(test::kLignesMenage);
    test::ExecuteSql(sansCT.Path(), "DROP TABLE CT;");
    {
        // The leading kDatabaseSignature makes the file pass as a dossier that --yes may replace;
        // the inner scope closes the stream so the bytes are on disk before the run.
        std::ofstream(d / "Existant.fvd") << kDatabaseSignature << "ancien dossier";
    }
    EXPECT_EQ(Lance({"--from-export", sansCT.Path(), "--out", d / "Existant.fvd", "--yes"}).iStatut, 2);
    std::ifstream ancien(d / "Existant.fvd");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ancien), {}), std::string(kDatabaseSignature) + "ancien dossier");
    // Exactly two entries in the folder, so no temporary or half-written copy is left beside the
    // old dossier.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.sDir), fs::directory_iterator()), 2) << "dossier and report only";
    EXPECT_TRUE(fs::exists(d / "Existant_log.txt"));
}

}  // namespace
}  // namespace fvd
