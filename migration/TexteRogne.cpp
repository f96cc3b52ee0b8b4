#include "migration/TexteRogne.h"

namespace fvd {

std::string TexteRogne(std::string_view text) {
    // Unsigned: UTF-8 continuation bytes are above 127 and must stay.
    auto blanc = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t debut = 0;
    size_t fin = text.size();
    while (debut < fin && blanc(text[debut])) ++debut;
    while (fin > debut && blanc(text[fin - 1])) --fin;
    return std::string(text.substr(debut, fin - debut));
}

}  // namespace fvd
