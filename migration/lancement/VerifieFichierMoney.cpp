/*
 * Runs the converter in check mode on the Money file, passing the password on standard input, and
 * maps its exit status to an EchecExport. A case it cannot decide returns Aucun so the user may go
 * on: a converter that fails to start, one still running after kAttenteMax, or the converter's own
 * failure.
 */
#include "migration/lancement/VerifieFichierMoney.h"

#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/Paths.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace fvd {

namespace {
// Opening a file reads its header and catalogue only; a converter still busy after this long
// is left to the run.
constexpr auto kAttenteMax = std::chrono::seconds(20);
}  // namespace

EchecExport VerifieFichierMoney(const std::string& sNomFicMNY, const std::string& sMdpMoney,
                                const std::string& sConvertisseur) {
    std::error_code ec;
    // A missing or non-regular file is answered without starting the converter.
    if (!std::filesystem::is_regular_file(platform::PathFromUtf8(sNomFicMNY), ec)) return EchecExport::FichierAbsent;
    std::unique_ptr<platform::ChildProcess> convertisseur;
    try {
        convertisseur = platform::ChildProcess::Start(sConvertisseur, {"--check", "--quiet", "--", sNomFicMNY},
                                                      platform::Env::Default().TemporaryFolder(), sMdpMoney + "\n");
    } catch (const std::system_error&) {
        return EchecExport::Aucun;
    }
    const auto debut = std::chrono::steady_clock::now();
    while (convertisseur->Running()) {
        if (std::chrono::steady_clock::now() - debut > kAttenteMax) return EchecExport::Aucun;  // stopped by its destructor
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int status = convertisseur->ExitStatus();
    const EchecExport cause = CauseDeSortie(status);
    // Convertisseur names the converter's own failure, which says nothing of the file, so it also
    // returns Aucun.
    return cause == EchecExport::Convertisseur ? EchecExport::Aucun : cause;
}

}  // namespace fvd
