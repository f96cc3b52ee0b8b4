/*
 * An empty, uniquely named file is created and its path returned, left on disk for the caller. It
 * goes in the given folder, else TMPDIR when set and non-empty, else /tmp.
 */
#include "migration/NomFicTemp.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace fvd {

std::string NomFicTemp(const std::string& prefix, const std::string& folder) {
    const char* dir = std::getenv("TMPDIR");
    const std::string base = !folder.empty() ? folder : std::string(dir && *dir ? dir : "/tmp");
    std::string pattern = base + "/" + prefix + "XXXXXX.tmp";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // The suffix length 4 keeps ".tmp" after the six random characters.
    const int fd = mkstemps(buf.data(), 4);
    if (fd < 0) throw std::runtime_error("Création impossible d'un fichier temporaire " + pattern);
    close(fd);
    return std::string(buf.data());
}

}  // namespace fvd
