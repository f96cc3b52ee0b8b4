// Categories and classes on a template dossier: income or expense by the root, names made free
// by the parent's name or the handle, the chosen classification only, the repaid-capital
// category and the two Param counters, also after a cancelled loop.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "migration/etapes/Etapes.h"
#include "migration/etapes/tests/StageRefFixture.h"

namespace fvd::test {
namespace {

const char* kCategories = R"SQL(
INSERT INTO CT (hct, szFull, ctid) VALUES (1, 'Projets', 1), (2, 'Autre', 2);
INSERT INTO CAT (hcat, hct, hcatParent, szFull, mComment) VALUES
  (1, 0, NULL, 'REVENUS', NULL), (2, 0, NULL, 'DÉPENSES', NULL),
  (10, 0, 1, 'Salaire', NULL), (11, 0, 10, 'Prime', NULL), (12, 0, 11, 'Exceptionnelle', NULL),
  (20, 0, 2, 'Loisirs', NULL), (21, 0, 2, 'Divers', ' note  '), (22, 0, 20, 'Divers', NULL),
  (30, 0, NULL, ' Salaire ', NULL), (31, 0, 99, 'Divers', NULL), (250, 0, 2, 'Impôts', NULL),
  (40, 0, 2, ' ', NULL), (41, 0, 2, '', NULL), (42, 0, NULL, '', NULL),
  (100, 1, NULL, 'Maison', 'travaux'), (101, 1, NULL, 'Maison', NULL), (200, 2, NULL, 'Autre valeur', NULL),
  (102, 1, NULL, '', NULL), (103, 1, NULL, '  ', NULL);
)SQL";

TEST(ImporteCAT, IncomeOrExpenseFreeNamesClassesAndRepaidCapital) {
    StageRef s(kCategories);
    s.ctx.hctClasse = 1;
    s.ctx.sChpClasse = "lHcls1";
    EXPECT_EQ(ImporteCAT(s.ctx, s.view, s.Src()), 19);

    struct Attendu { const char* code; const char* lib; const char* categ; const char* parent; const char* rmq; };
    const Attendu rubriques[] = {
        {"1", "REVENUS", "R", "0", ""},
        {"2", "DÉPENSES", "D", "0", ""},
        {"10", "Salaire", "R", "1", ""},
        {"11", "Prime", "R", "10", ""},              // grandchild of the income root
        {"12", "Exceptionnelle", "D", "11", ""},     // one level further down: expense
        {"20", "Loisirs", "D", "2", ""},
        {"21", "Divers", "D", "2", "note"},
        {"22", "Loisirs, Divers", "D", "20", ""},    // taken: the parent's name in front
        {"30", "Salaire 30", "D", "0", ""},          // taken, no parent: the handle behind
        {"31", "Divers 31", "D", "99", ""},          // taken, parent not in the dossier
        {"40", "", "D", "2", ""},                    // a blank name is stored as null...
        {"41", "DÉPENSES, ", "D", "2", ""},          // ...and a second null is taken
        {"42", " 42", "D", "0", ""},
        {"250", "Impôts", "D", "2", ""},
        {"251", "Capital (Import MS Money)", "D", "0", "Capital d'emprunt remboursé"},
    };
    const auto lignes = s.Lignes("Rubrique");
    ASSERT_EQ(lignes.size(), std::size(rubriques));
    for (size_t i = 0; i < lignes.size(); ++i) {
        const auto& a = rubriques[i];
        const auto& l = lignes[i];
        EXPECT_EQ(l.at("Code"), a.code);
        EXPECT_EQ(l.at("Lib"), a.lib) << a.code;
        EXPECT_EQ(l.at("Categ"), a.categ) << a.code;
        EXPECT_EQ(l.at("RubParent"), a.parent) << a.code;
        EXPECT_EQ(l.at("Rmq"), a.rmq) << a.code;
        EXPECT_EQ(l.at("Affect"), "1") << a.code;
        EXPECT_EQ(l.at("Type"), "I") << a.code;
    }
    const auto classes = s.Lignes("Classe");
    ASSERT_EQ(classes.size(), 4u);   // the values of the other classification are left out
    EXPECT_EQ(classes[0].at("Lib"), "Maison");
    EXPECT_EQ(classes[0].at("Rmq"), "travaux");
    EXPECT_EQ(classes[1].at("Lib"), "Maison 101");
    EXPECT_EQ(classes[2].at("Lib"), "");
    EXPECT_EQ(classes[3].at("Lib"), " 103");

    EXPECT_EQ(s.ctx.iRubCapital, 251);
    EXPECT_EQ(s.Param("DER_CODE_RUB"), 251);
    EXPECT_EQ(s.Param("DER_CODE_CLASSE"), 103);
    EXPECT_EQ(s.Rapport().back(), "19 catégories importées");
}

TEST(ImporteCAT, WithoutIncomeRootOrClassificationTopLevelIsIncome) {
    StageRef s(R"SQL(
INSERT INTO CAT (hcat, hct, hcatParent, szFull) VALUES
  (5, 0, NULL, 'Ventes'), (6, 0, 0, 'Achats'), (7, 0, 5, 'Brocante'), (4, 0, 7, 'Vide-grenier'),
  (3, 3, NULL, 'Valeur');
)SQL");
    EXPECT_EQ(ImporteCAT(s.ctx, s.view, s.Src()), 5);
    // No "REVENUS": the income root is 0, which a null or 0 parent equals.
    const std::pair<const char*, const char*> attendus[] = {{"4", "D"}, {"5", "R"}, {"6", "R"}, {"7", "R"}, {"8", "D"}};
    const auto lignes = s.Lignes("Rubrique");
    ASSERT_EQ(lignes.size(), std::size(attendus));
    for (size_t i = 0; i < lignes.size(); ++i) {
        EXPECT_EQ(lignes[i].at("Code"), attendus[i].first);
        EXPECT_EQ(lignes[i].at("Categ"), attendus[i].second) << attendus[i].first;
    }
    EXPECT_TRUE(s.Lignes("Classe").empty());
    EXPECT_EQ(s.Param("DER_CODE_CLASSE"), 0);
}

// A file from another edition of Money names its roots in its own language: the two level-0
// categories are the roots, income first; French names win wherever they are.
TEST(ImporteCAT, RootsOfAnyLanguageAreFoundAndNamedInTheReport) {
    struct Cas {
        const char* quoi;
        const char* sql;
        std::vector<std::pair<const char*, const char*>> categs;   // code, Categ
        const char* ligneRapport;
    };
    const Cas cas[] = {
        {"English roots",
         "INSERT INTO CAT (hcat, hct, nLevel, hcatParent, szFull) VALUES (130, 0, 0, NULL, 'INCOME'), "
         "(131, 0, 0, NULL, 'EXPENSE'), (132, 0, 1, 130, 'Wages'), (133, 0, 1, 131, 'Food'), "
         "(134, 0, 2, 133, 'Groceries'), (135, 0, 2, 132, 'Bonus'), (140, 1, 0, NULL, 'Project');",
         {{"130", "R"}, {"131", "D"}, {"132", "R"}, {"133", "D"}, {"134", "D"}, {"135", "R"}, {"136", "D"}},
         "Racine des catégories de revenus : INCOME (130), racine des catégories de dépenses : EXPENSE (131)"},
        {"French names beside other level-0 categories",
         "INSERT INTO CAT (hcat, hct, nLevel, hcatParent, szFull) VALUES (1, 0, 0, NULL, 'AUTRES'), "
         "(7, 0, 0, NULL, 'REVENUS'), (8, 0, 0, NULL, 'DÉPENSES'), (9, 0, 1, 8, 'Loyer'), (10, 0, 1, 1, 'Divers');",
         {{"1", "D"}, {"7", "R"}, {"8", "D"}, {"9", "D"}, {"10", "D"}, {"11", "D"}},
         "Racine des catégories de revenus : REVENUS (7), racine des catégories de dépenses : DÉPENSES (8)"},
    };
    for (const Cas& c : cas) {
        StageRef s(c.sql);
        ImporteCAT(s.ctx, s.view, s.Src());
        const auto lignes = s.Lignes("Rubrique");
        ASSERT_EQ(lignes.size(), c.categs.size()) << c.quoi;
        for (size_t i = 0; i < lignes.size(); ++i) {
            EXPECT_EQ(lignes[i].at("Code"), c.categs[i].first) << c.quoi;
            EXPECT_EQ(lignes[i].at("Categ"), c.categs[i].second) << c.quoi << ": " << c.categs[i].first;
        }
        const auto rapport = s.Rapport();
        ASSERT_GE(rapport.size(), 2u) << c.quoi;
        EXPECT_EQ(rapport[rapport.size() - 2], c.ligneRapport) << c.quoi;
    }
}

TEST(ImporteCAT, CancelledLoopStillWritesRepaidCapitalAndCounters) {
    StageRef s(kCategories);
    s.ctx.bAnnulation = true;
    EXPECT_EQ(ImporteCAT(s.ctx, s.view, s.Src()), 1);
    const auto lignes = s.Lignes("Rubrique");
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].at("Code"), "1");
    EXPECT_EQ(s.ctx.iRubCapital, 1);
    EXPECT_EQ(s.Param("DER_CODE_RUB"), 1);
    EXPECT_EQ(s.Param("DER_CODE_CLASSE"), 0);
    EXPECT_EQ(s.Rapport().back(), "1 catégories importées");
}

}  // namespace
}  // namespace fvd::test
