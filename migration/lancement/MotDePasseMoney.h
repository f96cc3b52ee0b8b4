// The limit of a Money password: Money keeps at most 20 characters of a simple password (40
// bytes of UTF-16), so a longer entry cannot be the password and is refused before the run.
#pragma once

#include <string>

namespace fvd {

inline constexpr size_t kLongueurMaxMotDePasse = 20;

// Characters of a UTF-8 text (continuation bytes not counted).
size_t NbCaracteres(const std::string& utf8);
bool MotDePasseTropLong(const std::string& utf8);
// "Le mot de passe saisi est trop long ..."
const char* TexteMotDePasseTropLong();

}  // namespace fvd
