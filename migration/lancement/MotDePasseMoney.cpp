/*
 * Refuses a password whose UTF-8 character count exceeds kLongueurMaxMotDePasse, and gives the
 * French text to show the user.
 */
#include "migration/lancement/MotDePasseMoney.h"

namespace fvd {

size_t NbCaracteres(const std::string& utf8) {
    size_t n = 0;
    // Only lead bytes are counted, so "é", which is two bytes, counts once.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

bool MotDePasseTropLong(const std::string& utf8) { return NbCaracteres(utf8) > kLongueurMaxMotDePasse; }

const char* TexteMotDePasseTropLong() {
    return "Le mot de passe saisi est trop long : un mot de passe Microsoft Money compte au plus 20 caractères.";
}

}  // namespace fvd
