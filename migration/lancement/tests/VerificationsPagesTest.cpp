// The checks the wizard makes as its pages are left: the Money file opened by the converter
// with the password, and the destination folder probed as the run will.
#include "migration/lancement/DossierPublication.h"
#include "migration/lancement/ExporteConvertisseur.h"
#include "migration/lancement/VerifieDestination.h"
#include "migration/lancement/VerifieFichierMoney.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fvd {
namespace {

namespace fs = std::filesystem;

// FVD_SHARED_DIR is fixed when the tests are built.
std::string Fixture(const char* name) { return std::string(FVD_SHARED_DIR) + "/fixtures/" + name; }

struct Scratch {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folders.
    Scratch() : path(fs::temp_directory_path() / ("verif-" + std::to_string(::getpid()))) { fs::create_directories(path); }
    ~Scratch() { fs::remove_all(path); }
    std::string operator/(const char* name) const { return (path / name).string(); }
    fs::path path;
};

TEST(VerifieFichierMoney, NamesWhatTheUserMustCorrect) {
    const std::string convertisseur = std::string(FVD_BIN_DIR) + "/" + platform::ProgramFileName("mnyexport");
    // Without the built converter or the sample Money files, the test is skipped rather than
    // failed.
    if (!fs::exists(convertisseur)) GTEST_SKIP() << "mnyexport not built";
    if (!fs::exists(Fixture("money2002.mny"))) GTEST_SKIP() << "Money sample files not found; test skipped";
    Scratch s;
    // A file named .mny holding 20000 'x' bytes, which is not a Money file.
    std::ofstream(s / "texte.mny") << std::string(20000, 'x');
    struct Case {
        std::string file;
        const char* password;
        EchecExport expected;
    };
    // The cases cover a right password, no password on an open file, a wrong or empty password on
    // a protected one, a password given for a file that needs none, a file that is not Money, a
    // missing file and a folder, which counts as missing.
    const Case cases[] = {
        {Fixture("money2004-pwd.mny"), "123@abc!", EchecExport::Aucun},
        {Fixture("money2002.mny"), "", EchecExport::Aucun},
        {Fixture("money2004-pwd.mny"), "faux", EchecExport::MotDePasseIncorrect},
        {Fixture("money2004-pwd.mny"), "", EchecExport::MotDePasseIncorrect},
        {Fixture("sunset01.mny"), "inutile", EchecExport::MotDePasseInutile},
        {s / "texte.mny", "", EchecExport::PasFichierMoney},
        {s / "absent.mny", "", EchecExport::FichierAbsent},
        {s.path.string(), "", EchecExport::FichierAbsent},  // a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerifieFichierMoney(c.file, c.password, convertisseur), c.expected) << c.file << " " << c.password;
    // A converter that cannot tell leaves the decision to the run.
    EXPECT_EQ(VerifieFichierMoney(Fixture("money2002.mny"), "", s / "pas-de-convertisseur"), EchecExport::Aucun);
}

TEST(VerifieDestination, TellsAMissingFolderAReadOnlyOneAndADossierInUse) {
    Scratch s;
    const std::string dossier = s / "Comptes.fvd";
    EXPECT_EQ(VerifieDestination(dossier).etat, EtatDestination::Libre);
    // The probe writes in the folder, so an empty listing shows it removed what it made.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.path), {}), 0) << "the probe leaves nothing behind";

    const VerificationDestination absent = VerifieDestination(s / "absent/Comptes.fvd");
    EXPECT_EQ(absent.etat, EtatDestination::RepertoireAbsent);
    // The message names the missing folder itself.
    EXPECT_NE(absent.sTexte.find(s / "absent"), std::string::npos) << absent.sTexte;

#ifndef _WIN32   // Windows has no folder that refuses every user as sysfs does
    // sysfs refuses new files to everyone, the super-user included.
    const VerificationDestination lectureSeule = VerifieDestination("/sys/Comptes.fvd");
    EXPECT_EQ(lectureSeule.etat, EtatDestination::NonInscriptible);
    // rfind with position 0 returning 0 means the message starts with this text.
    EXPECT_EQ(lectureSeule.sTexte.rfind("Le répertoire /sys est en lecture seule", 0), 0u) << lectureSeule.sTexte;
#endif

    // While this publication lives, it holds the destination as another migration would, so the
    // probe that follows reports the dossier as in use.
    DossierPublication autreMigration(dossier);
    const VerificationDestination utilise = VerifieDestination(dossier);
    EXPECT_EQ(utilise.etat, EtatDestination::Utilise);
    EXPECT_NE(utilise.sTexte.find("utilisé par un autre programme"), std::string::npos) << utilise.sTexte;
}

}  // namespace
}  // namespace fvd
