#include "app/cli/PasswordInput.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace fvd {

std::string LitMotDePasse(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    while (read(fd, &c, 1) == 1 && c != '\n' && c != '\r') password += c;
    if (tty) tcsetattr(fd, TCSAFLUSH, &saved);
    (void)!write(fd, "\n", 1);
    close(fd);
    return password;
}

}  // namespace fvd
