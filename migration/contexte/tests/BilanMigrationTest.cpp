// The closing summary read back from a report: count lines by kind, reject and warning lines
// grouped by cause with a plain-French name and advice, whatever the encoding of the file.
#include "migration/contexte/BilanMigration.h"
#include "migration/contexte/RapportMigration.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fvd {
namespace {

// The report is written through RapportMigration, so LitBilan reads back the same Windows-1252
// bytes a run produces.
TEST(BilanMigrationTest, CountsAndGroupedRejectsComeFromTheReportLines) {
    const std::string path = (std::filesystem::temp_directory_path() / "bilan_test_log.txt").string();
    {
        auto report = RapportMigration::Cree(path);
        for (const char* line :
             {"Outil de migration de fichier Microsoft Money 2005 vers Fintrove 9.6", "110 catégories importées",
              "13 devises importées", "24 taux de change de devise importés", "3 comptes/portefeuilles importés",
              "86 titres importés", "60 cours de titre importés", "0 transactions importées",
              "Rejet transaction (1) pour Activité 15 non prise en charge par Fintrove : Transaction du 24/06/2011 "
              "sur le compte (2) Titres pour un montant de 0,08, mémo = Positions adjusted",
              "Rejet transaction (2) pour Activité 15 non prise en charge par Fintrove : Transaction du 24/06/2011 "
              "sur le compte (2) Titres pour un montant de 0,20, mémo = a : b",
              "Avertissement transaction (9) pour Code devise 7 non trouvé, EUR forcé : Transaction du 01/01/2004 "
              "sur le compte (1) Courant pour un montant de 1,00, mémo = ",
              "Rejet transaction (3) pour Activité 99 non prise en charge par Fintrove : Transaction non trouvée !",
              "Rejet transaction (4) pour Ecriture 4 en doublon, seule la première est importée, la seconde est "
              "rejetée : Transaction du 01/01/2004 sur le compte (1) Courant pour un montant de 1,00, mémo = ",
              "5 transactions titres importées"})
            report->EcritLigne(line);
        // Closes the file before LitBilan opens it.
        report->Ferme();
    }
    const BilanMigration bilan = LitBilan(path);
    std::map<std::string, int> counts;
    // A kind with no count line must still appear, with -1. A missing label would read as 0 here,
    // not -1.
    for (const CompteBilan& c : bilan.vComptes) counts[c.sLibelle] = c.iNombre;
    EXPECT_EQ(counts["catégories"], 110);
    EXPECT_EQ(counts["comptes"], 3);
    EXPECT_EQ(counts["titres"], 86);
    EXPECT_EQ(counts["cours"], 60);
    EXPECT_EQ(counts["transactions"], 0);
    EXPECT_EQ(counts["opérations sur titres"], 5);
    EXPECT_EQ(counts["tiers"], -1) << "no count line: the stage did not run";
    EXPECT_EQ(counts["virements"], -1);
    // Four reject lines, including the one whose transaction was not found, and one warning line.
    EXPECT_EQ(bilan.iLignesRejet, 4);
    EXPECT_EQ(bilan.iLignesAvertissement, 1);

    // The expected group order follows the order in which each cause first appears in the report.
    // The two Activité 15 rejects share one group.
    ASSERT_EQ(bilan.vGroupes.size(), 4u);
    EXPECT_EQ(bilan.vGroupes[0].iNbRejets, 2);
    EXPECT_NE(bilan.vGroupes[0].cause.sLibelle.find("ajustement de positions"), std::string::npos);
    EXPECT_FALSE(bilan.vGroupes[0].cause.sConseil.empty());
    EXPECT_EQ(bilan.vGroupes[1].iNbWarnings, 1);
    EXPECT_EQ(bilan.vGroupes[1].cause.sCle, "devise");
    EXPECT_EQ(bilan.vGroupes[2].cause.sCle, "activite-autre");
    for (const GroupeRejets& g : bilan.vGroupes)
        EXPECT_EQ(g.cause.sLibelle.find_first_of("0123456789"), std::string::npos) << "a plain name: " << g.cause.sLibelle;
    EXPECT_EQ(bilan.vGroupes[3].cause.sCle, "doublon");

    const std::vector<std::string> lines = LignesGroupes(bilan.vGroupes);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("2 rejets : ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2].rfind("1 avertissement : ", 0), 0u) << lines[2];
    std::filesystem::remove(path);

    // The report was removed just above, so this reads a missing file.
    EXPECT_TRUE(LitBilan(path).vGroupes.empty()) << "a missing report gives an empty summary";
}

// Pairs each reason text the stages write with the cause key it must map to.
TEST(BilanMigrationTest, EveryReasonTheStagesWriteHasItsOwnCause) {
    const std::pair<const char*, const char*> cases[] = {
        {"Activité 4 non prise en charge par Fintrove", "activite4"},
        {"Ecriture 12 en doublon, seule la première est importée, la seconde est rejetée", "doublon"},
        {"Ecriture virement au débit 12 en doublon", "doublon"},
        {"Ecriture virement au crédit 12 en doublon", "doublon"},
        {"Code devise 3 non trouvé, EUR forcé", "devise"},
        {"Compte portefeuille 8 non trouvé", "portefeuille"},
        {"Compte de trésorerie non associé au compte portefeuille 8", "tresorerie"},
        {"Autre chose", "autre:Autre chose"},
        {"Activité 8 non prise en charge par Fintrove", "activite-autre"},
        {"Activité 99 non prise en charge par Fintrove", "activite-autre"},
    };
    // An unknown reason keeps its own text after "autre:". Activities 8 and 99 share
    // "activite-autre", while 4 has its own key.
    for (const auto& [reason, key] : cases) EXPECT_EQ(CauseDuMotif(reason).sCle, key) << reason;
}

}  // namespace
}  // namespace fvd
