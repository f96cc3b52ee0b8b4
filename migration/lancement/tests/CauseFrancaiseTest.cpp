// Failures reach the user with their cause in French first, whatever layer raised them.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include "engine/access/values/EngineError.h"
#include "engine/storage/base/FVDException.h"
#include "migration/lancement/CauseFrancaise.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/lancement/MotDePasseMoney.h"
#include "platform/EnvError.h"

namespace fvd {
namespace {

// Each case throws from a lambda and is caught by reference as std::exception, so CauseDeException
// must classify from the thrown object itself: errno values, platform and engine exceptions and
// report errors all map to one CauseEchec.
TEST(CauseFrancaise, EachErrorKindNamesItsCause) {
    struct Cas {
        const char* quoi;
        std::function<void()> leve;
        CauseEchec cause;
    };
    // EDQUOT is only tested where the platform defines it. Like ENOSPC, it counts as a full disk.
    const Cas cas[] = {
        {"ENOSPC", [] { throw std::system_error(ENOSPC, std::generic_category(), "écriture"); },
         CauseEchec::DisquePlein},
#ifdef EDQUOT
        {"EDQUOT", [] { throw std::system_error(EDQUOT, std::generic_category()); }, CauseEchec::DisquePlein},
#endif
        {"EROFS", [] { throw std::system_error(EROFS, std::generic_category()); }, CauseEchec::LectureSeule},
        {"EACCES", [] { throw std::system_error(EACCES, std::generic_category()); }, CauseEchec::LectureSeule},
        {"EIO", [] { throw std::system_error(EIO, std::generic_category()); }, CauseEchec::ErreurDisque},
        {"platform I/O error", [] { platform::ThrowErrno(EIO, "write", "/d.fvd"); }, CauseEchec::ErreurDisque},
        {"report full", [] { throw ErreurRapport("Écriture impossible dans le compte rendu", ErrorKind::Io, ENOSPC); },
         CauseEchec::DisquePlein},
        {"EWOULDBLOCK", [] { throw std::system_error(EWOULDBLOCK, std::generic_category()); },
         CauseEchec::DossierUtilise},
        {"header lock", [] { throw EFVDException(20213, native::DatabaseIsLocked); }, CauseEchec::DossierUtilise},
        {"other lock", [] { throw EFVDException(20999, native::DatabaseIsLocked); }, CauseEchec::DossierUtilise},
        {"open elsewhere", [] { throw EFVDException(native::DatabaseFileInUse_10462, "/d.fvd"); },
         CauseEchec::DossierUtilise},
        {"bad page", [] { throw EFVDException(native::InvalidPageTypeCorruption, 3, 7); }, CauseEchec::Endommage},
        {"engine open refused",
         [] {
             // This is a generic engine error with a system cause attached. The attached read-only
             // cause and EACCES decide the result, not the engine's own error kind.
             throw EFVDException(NativeError{30364, ErrorKind::Internal, "Cannot open file"})
                 .WithCause(platform::SystemCause::ReadOnly, EACCES);
         },
         CauseEchec::LectureSeule},
        {"platform disk full", [] { platform::ThrowErrno(ENOSPC, "write", "/d.fvd"); }, CauseEchec::DisquePlein},
        {"platform read-only", [] { platform::ThrowErrno(EROFS, "open", "/d.fvd"); }, CauseEchec::LectureSeule},
        {"engine error over a full disk",
         [] {
             throw EFVDException(NativeError{30360, ErrorKind::Internal, "Cannot write"})
                 .WithCause(platform::SystemCause::DiskFull, ENOSPC);
         },
         CauseEchec::DisquePlein},
        {"engine result code", [] { throw EFVDEngineError(-1); }, CauseEchec::Inconnue},
        {"plain error", [] { throw std::runtime_error("autre"); }, CauseEchec::Inconnue},
    };
    for (const auto& c : cas) {
        try {
            c.leve();
        } catch (const std::exception& e) {
            EXPECT_EQ(CauseDeException(e), c.cause) << c.quoi;
            const std::string texte = MessageFrancais(e);
            // For an unknown cause the message is the exception text unchanged. Otherwise the
            // French cause text comes first, then a newline, then the original text in
            // parentheses, for example TexteCause(DisquePlein) + "\n(" + what() + ")".
            if (c.cause == CauseEchec::Inconnue) {
                EXPECT_EQ(texte, e.what()) << c.quoi;
            } else {
                EXPECT_EQ(texte, std::string(TexteCause(c.cause)) + "\n(" + e.what() + ")") << c.quoi;
            }
        }
    }
}

TEST(CauseFrancaise, AnErrorWithoutCauseAsksTheFolder) {
    // Without an exception, CauseDuRepertoire looks at a folder. A writable temporary folder with
    // room and an empty path both give Inconnue.
    EXPECT_EQ(CauseDuRepertoire(::testing::TempDir()), CauseEchec::Inconnue) << "a writable folder with room";
    EXPECT_EQ(CauseDuRepertoire(""), CauseEchec::Inconnue);
    const EFVDEngineError ajout(-1);
    // An exception with no cause of its own falls back on the folder, and a healthy folder leaves
    // the text unchanged.
    EXPECT_EQ(MessageFrancais(ajout, ::testing::TempDir()), ajout.what());
}

TEST(MotDePasseMoney, LongerThanMoneyKeepsIsRefused) {
    // The limit counts characters, not bytes. Twenty 'a' pass and twenty-one fail, while twenty
    // two-byte "é" (40 bytes) still pass. An empty password is accepted.
    EXPECT_FALSE(MotDePasseTropLong(""));
    EXPECT_FALSE(MotDePasseTropLong(std::string(20, 'a')));
    EXPECT_TRUE(MotDePasseTropLong(std::string(21, 'a')));
    EXPECT_FALSE(MotDePasseTropLong("éééééééééééééééééééé")) << "20 characters, 40 bytes";
    EXPECT_TRUE(MotDePasseTropLong("ééééééééééééééééééééé"));
}

}  // namespace
}  // namespace fvd
