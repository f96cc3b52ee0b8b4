#include "app/cli/PasswordInput.h"

#include <stdexcept>

#include "migration/lancement/MotDePasseMoney.h"
#include "platform/Terminal.h"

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
    const auto terminal = platform::Terminal::Open();
    if (!terminal) throw std::runtime_error("Pas de terminal pour demander le mot de passe : utilisez --password-stdin");
    terminal->Write("Mot de passe Money : ");
    std::string password;
    bool tropLong = false;
    {
        // Echo comes back on every way out, Ctrl+C and kill included.
        platform::Terminal::EchoOff echoOff(*terminal);
        char c = 0;
        while (terminal->ReadByte(c) && c != '\n' && c != '\r') {
            if (password.size() >= kOctetsMax) tropLong = true;   // read to the line end, keep nothing more
            else password += c;
        }
    }
    terminal->Write("\n");
    if (tropLong) TropLong();
    VerifieLongueur(password);
    return password;
}

}  // namespace fvd
