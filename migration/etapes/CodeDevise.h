// The one rule by which a Money currency handle becomes a dossier currency code: its ISO code
// as stored, or the decimal text of the handle when the ISO code is blank. The empty text
// means the handle names no currency (or more than one); callers treat it as fatal.
// Nothing is cached: every call asks the exported database again, so every stage agrees.
#pragma once

#include <cstdint>
#include <string>

namespace fvd {

class SourceDatabase;

std::string CodeDevise(const SourceDatabase& src, int32_t hcrnc);

}  // namespace fvd
