#include "app/cli/PasswordInput.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "migration/MotDePasseMoney.h"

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
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd < 0) throw std::runtime_error("Pas de terminal pour demander le mot de passe : utilisez --password-stdin");
    const char prompt[] = "Mot de passe Money : ";
    (void)!write(fd, prompt, sizeof prompt - 1);
    termios saved{};
    const bool tty = tcgetattr(fd, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::string password;
    char c = 0;
    bool tropLong = false;
    while (read(fd, &c, 1) == 1 && c != '\n' && c != '\r') {
        if (password.size() >= kOctetsMax) tropLong = true;   // read to the line end, keep nothing more
        else password += c;
    }
    if (tty) tcsetattr(fd, TCSAFLUSH, &saved);
    (void)!write(fd, "\n", 1);
    close(fd);
    if (tropLong) TropLong();
    VerifieLongueur(password);
    return password;
}

}  // namespace fvd
