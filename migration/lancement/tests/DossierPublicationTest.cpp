// The run's hold on its destination: one run per dossier, a dossier held by another program
// refused, the dossier kept from every other open while the run lasts, the destination
// replaced only by a finished file, reports going in place only with their dossier, and
// nothing left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>

#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "migration/lancement/CauseFrancaise.h"
#include "migration/lancement/DossierPublication.h"
#include "platform/Env.h"
#include "platform/LockFile.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;

// A fresh temporary folder for each test, removed with everything in it when the test ends.
struct Repertoire {
    std::string sDir = test::CheminTemporaire("publication");
    Repertoire() { fs::create_directories(sDir); }
    ~Repertoire() { fs::remove_all(sDir); }
    // Joins a file name onto the folder, so d / "Comptes.fvd" reads like a path.
    std::string operator/(const std::string& name) const { return sDir + "/" + name; }
    // Sorted, so whole listings compare equal whatever order the directory returns.
    std::vector<std::string> Noms() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(sDir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

// Binary mode writes the text byte for byte, and the temporary stream closes at the end of the
// statement.
void Ecrit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The refusal a held destination gets, or "" when the run may go on.
std::string Refus(const std::string& sFinal) {
    // Building the publication takes the hold, and returning drops it, so each call leaves the
    // dossier free again. Any refusal must carry DossierUtilise; other exceptions escape to the
    // test.
    try {
        DossierPublication p(sFinal);
        return "";
    } catch (const EchecDossier& e) {
        EXPECT_EQ(e.Cause(), CauseEchec::DossierUtilise);
        return e.what();
    }
}

TEST(DossierPublication, PublishesOnlyAFinishedFileAndLeavesNothingBeside) {
    Repertoire d;
    Ecrit(d / "Comptes.fvd", "ancien");
    // A temporary named like a run's own, left behind by a run that was killed.
    Ecrit(d / ".Comptes.fvd.99999999.tmp", "reste d'une migration tuée");
    {
        DossierPublication p(d / "Comptes.fvd");
        // The constructor sweeps such leftovers before the run starts.
        EXPECT_FALSE(fs::exists(d / ".Comptes.fvd.99999999.tmp")) << "a dead run's file is swept";
        Ecrit(p.Temporaire(), "nouveau");
        // The temporary is fully written while the destination still holds its old content.
        EXPECT_EQ(test::LitFichier(d / "Comptes.fvd"), "ancien") << "nothing changes before the rename";
        p.Publie();
        EXPECT_EQ(test::LitFichier(d / "Comptes.fvd"), "nouveau");
    }
    // After publication only the destination remains, with no temporary or lock file beside it.
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"Comptes.fvd"});

    // Unpublished: the destination stays byte for byte, the temporary file goes.
    {
        // Destroyed without Publie: the temporary is removed and the destination is untouched.
        DossierPublication p(d / "Comptes.fvd");
        Ecrit(p.Temporaire(), "à moitié écrit");
    }
    EXPECT_EQ(test::LitFichier(d / "Comptes.fvd"), "nouveau");
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"Comptes.fvd"});
}

TEST(DossierPublication, ASecondRunOnTheSameDossierIsRefused) {
    Repertoire d;
    // Held through a pointer so the test can end the first run at a chosen point.
    auto premier = std::make_unique<DossierPublication>(d / "Comptes.fvd");
    const std::string texte = Refus(d / "Comptes.fvd");
    EXPECT_EQ(texte, TexteDossierUtilise(d / "Comptes.fvd"));
    EXPECT_NE(texte.find("Le dossier " + (d / "Comptes.fvd") + " est utilisé par un autre programme"), std::string::npos);
    // The hold is per file, not per folder.
    EXPECT_EQ(Refus(d / "Autre.fvd"), "") << "another dossier of the folder is free";
    premier.reset();
    EXPECT_EQ(Refus(d / "Comptes.fvd"), "") << "free again once the first run ends";
    // Neither the refused attempts nor the ended run create anything, not even the destination.
    EXPECT_TRUE(d.Noms().empty());
}

TEST(DossierPublication, ADossierHeldByAnotherProgramIsRefused) {
    Repertoire d;
    const std::string dossier = d / "Comptes.fvd";
    fs::copy_file(std::string(FVD_BIN_DIR) + "/Fintrove9.fvm", dossier);
    // FileInUse is false both for a free file and for a missing one.
    EXPECT_FALSE(platform::FileInUse(dossier));
    EXPECT_FALSE(platform::FileInUse(d / "absent.fvd"));

    // Each way of holding the file returns how to let it go.
    using Lache = std::function<void()>;
    // Turns a descriptor into the closure that releases it; closing also drops any lock taken
    // through it.
    auto descripteur = [](int fd) -> Lache { return [fd] { close(fd); }; };
    struct Cas {
        const char* quoi;
        std::function<Lache()> tient;
    };
    const Cas cas[] = {
        {"open through the engine", [&]() -> Lache {
             // Shared ownership lets the release closure, which std::function must be able to
             // copy, keep the module alive until the dossier is closed.
             auto dm = std::make_shared<TdmBase>();
             dm->OuvreBaseFVD(dossier);
             return [dm] { dm->FermeBaseFVD(); };
         }},
        {"a share lock", [&] {
             const int fd = open(dossier.c_str(), O_RDONLY);
             flock(fd, LOCK_SH);
             return descripteur(fd);
         }},
        {"a byte lock on the head", [&] {
             const int fd = open(dossier.c_str(), O_RDWR);
             struct flock fl {};
             fl.l_type = F_WRLCK;
             fl.l_whence = SEEK_SET;
             // A one-byte write lock at a fixed offset. F_OFD_SETLK locks belong to the open file
             // description, so closing fd releases them.
             fl.l_start = 360;
             fl.l_len = 1;
             fcntl(fd, F_OFD_SETLK, &fl);
             return descripteur(fd);
         }},
        {"an open for writing", [&] { return descripteur(open(dossier.c_str(), O_WRONLY | O_APPEND)); }},
    };
    for (const auto& c : cas) {
        const Lache lache = c.tient();
        EXPECT_TRUE(platform::FileInUse(dossier)) << c.quoi;
        EXPECT_NE(Refus(dossier), "") << c.quoi;
        lache();
        // After each release the file must read as free again, so the next case starts clean.
        EXPECT_FALSE(platform::FileInUse(dossier)) << c.quoi << " released";
    }
    // None of the checks leaves a file behind.
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"Comptes.fvd"});
}

TEST(DossierPublication, AFolderThatCannotBeWrittenIsRefusedInFrench) {
    // The super-user ignores permission bits, so no refusal could be seen.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    Repertoire d;
    // The folder stays readable and searchable but not writable, so no new file can be made in it.
    fs::permissions(d.sDir, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        DossierPublication p(d / "Comptes.fvd");
        ADD_FAILURE() << "no refusal";
    } catch (const EchecDossier& e) {
        EXPECT_EQ(e.Cause(), CauseEchec::LectureSeule);
        // The message must begin with the French text of the cause.
        EXPECT_EQ(std::string(e.what()).rfind(TexteCause(CauseEchec::LectureSeule), 0), 0u) << e.what();
    }
    // Write permission is restored so the folder can be removed afterwards.
    fs::permissions(d.sDir, fs::perms::owner_all);
}

// Whether the engine can open the dossier, as fvd sql or another program using it would.
bool MoteurOuvre(const std::string& dossier) {
    // True when the engine opens the dossier. A refusal must be of kind Locked; any other Error
    // kind fails the expectation but still returns false.
    TdmBase dm;
    try {
        dm.OuvreBaseFVD(dossier);
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::Locked) << e.what();
        return false;
    }
    dm.FermeBaseFVD();
    return true;
}

TEST(DossierPublication, TheDossierBeingReplacedCannotBeOpenedUntilTheNewOneIsInPlace) {
    Repertoire d;
    const std::string dossier = d / "Comptes.fvd";
    fs::copy_file(std::string(FVD_BIN_DIR) + "/Fintrove9.fvm", dossier);
    ASSERT_TRUE(MoteurOuvre(dossier));
    {
        DossierPublication p(dossier);
        // While the run holds the dossier, the engine is locked out of it.
        EXPECT_FALSE(MoteurOuvre(dossier)) << "a change made now would be lost at the publication";
        fs::copy_file(std::string(FVD_BIN_DIR) + "/Fintrove9.fvm", p.Temporaire());
        p.Publie();
        // The dossier is free right after Publie, while p still exists.
        EXPECT_TRUE(MoteurOuvre(dossier)) << "the published dossier is free at once";
    }
    // An unpublished run lets the old dossier go when it ends.
    {
        DossierPublication p(dossier);
        EXPECT_FALSE(MoteurOuvre(dossier));
    }
    EXPECT_TRUE(MoteurOuvre(dossier));
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"Comptes.fvd"});
}

TEST(DossierPublication, ReportsGoInPlaceOnlyWithTheirDossier) {
    struct Cas {
        const char* quoi;
        bool ancienDossier, publie;
        const char* rapportAttendu;   // where the new report goes
        bool controleAttendu;         // the new balance check replaces the old one
    };
    // A published run puts the new report and control at their normal names. A failure over an
    // existing dossier keeps the old report and control and puts the new report under the _echec
    // name. A failure with nothing before keeps the normal report name and leaves no control file.
    const Cas cas[] = {
        {"published over a dossier", true, true, "Comptes_log.txt", true},
        {"failed over a dossier", true, false, "Comptes_echec_log.txt", false},
        {"published, no dossier before", false, true, "Comptes_log.txt", true},
        {"failed, no dossier before", false, false, "Comptes_log.txt", false},
    };
    for (const auto& c : cas) {
        Repertoire d;
        const std::string dossier = d / "Comptes.fvd", rapport = d / "Comptes_log.txt", controle = d / "Comptes_controle.csv";
        if (c.ancienDossier) {
            Ecrit(dossier, "ancien");
            Ecrit(rapport, "ancien compte rendu");
            Ecrit(controle, "ancien contrôle");
        }
        std::string place;
        {
            DossierPublication p(dossier, rapport, controle);
            Ecrit(p.RapportTemporaire(), "nouveau compte rendu");
            Ecrit(p.ControleTemporaire(), "nouveau contrôle");
            // Temporary reports are created in the destination's own folder.
            EXPECT_EQ(fs::path(p.RapportTemporaire()).parent_path(), fs::path(d.sDir)) << c.quoi;
            Ecrit(p.Temporaire(), "nouveau");
            if (c.publie) p.Publie();
            // Read while p exists; once p is destroyed, the report must sit at that place.
            place = p.PlaceRapport();
            EXPECT_EQ(p.ControlePublie(), c.controleAttendu) << c.quoi;
        }
        EXPECT_EQ(place, d / c.rapportAttendu) << c.quoi;
        EXPECT_EQ(test::LitFichier(place), "nouveau compte rendu") << c.quoi;
        if (c.ancienDossier && !c.publie) {
            EXPECT_EQ(test::LitFichier(dossier), "ancien") << c.quoi;
            EXPECT_EQ(test::LitFichier(rapport), "ancien compte rendu") << c.quoi << ": the report of the dossier that stays";
        }
        // Where a control file existed or was published it must hold the expected text; otherwise
        // none may exist.
        if (c.controleAttendu || c.ancienDossier) {
            EXPECT_EQ(test::LitFichier(controle), c.controleAttendu ? "nouveau contrôle" : "ancien contrôle") << c.quoi;
        } else {
            EXPECT_FALSE(fs::exists(controle)) << c.quoi;
        }
        // Temporaries are hidden names, and none may remain.
        for (const auto& nom : d.Noms()) EXPECT_NE(nom[0], '.') << c.quoi << ": " << nom << " left";
    }
    // "_echec" goes before "_log" when the name ends in "_log.txt", otherwise before the
    // extension.
    EXPECT_EQ(NomFicRapportEchec("/x/Mes comptes_log.txt"), "/x/Mes comptes_echec_log.txt");
    EXPECT_EQ(NomFicRapportEchec("/x/rapport.txt"), "/x/rapport_echec.txt");
}

}  // namespace
}  // namespace fvd
