#include "app/cli/PasswordInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "migration/MotDePasseMoney.h"
#include "platform/TerminalEcho.h"

namespace fvd {

namespace {

// The longest line worth reading: the longest password in the widest UTF-8, and a "\r".
constexpr size_t kOctetsMax = kLongueurMaxMotDePasse * 4 + 1;

[[noreturn]] void TropLong() { throw std::runtime_error(TexteMotDePasseTropLong()); }

void VerifieLongueur(const std::string& password) {
    if (MotDePasseTropLong(password)) TropLong();
}

}  // namespace

std::string LitMotDePasse(std::istream& in) {
    // A line far beyond any password is refused as soon as it is seen, never read whole.
    std::string line;
    char c = 0;
    while (in.get(c) && c != '\n') {
        if (line.size() >= kOctetsMax) TropLong();
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    VerifieLongueur(line);
    return line;
}

std::string DemandeMotDePasse() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("pas de terminal pour demander le mot de passe : utilisez --password-stdin");
    const char prompt[] = "Mot de passe Money : ";
    (void)!write(fd, prompt, sizeof prompt - 1);
    std::string password;
    bool tropLong = false, interrompu = false;
    {
        // Echo comes back on every way out, Ctrl+C and kill included.
        const platform::TerminalEchoOff silence(fd);
        char c = 0;
        ssize_t n = 0;
        while ((n = read(fd, &c, 1)) == 1 && c != '\n' && c != '\r') {
            if (password.size() >= kOctetsMax) tropLong = true;   // read to the line end, keep nothing more
            else password += c;
        }
        interrompu = n < 0;
    }
    (void)!write(fd, "\n", 1);
    close(fd);
    if (interrompu) throw std::runtime_error("saisie du mot de passe interrompue");
    if (tropLong) TropLong();
    VerifieLongueur(password);
    return password;
}

}  // namespace fvd
