// The header page (page 0) of a Money file, with its masked region already unmasked.
// Parsing checks only what identifies an MSISAM file; the cipher built from it (MnyCipher)
// decides whether a password opens the file.
#pragma once

#include "converter/MnyFormat.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace fvd {

enum class MnyCipherScheme { StoredPassword, DigestMd5, DigestSha1 };

struct MnyHeader {
    std::vector<uint8_t> page;  // page 0, bytes 0x18..0x97 unmasked
    uint8_t flags = 0;          // cipher flags at 0x298
    MnyCipherScheme scheme = MnyCipherScheme::DigestSha1;
    std::array<uint8_t, 8> salt{};   // 0x72..0x79: the creation date's bytes
    std::array<uint8_t, 4> check{};  // password check bytes, all zero when absent
    double creationDate = 0;         // OLE date of the file's creation
};

// Throws MnyError(NotMoneyFile) for anything that is not an MSISAM page 0.
MnyHeader ParseMnyHeader(std::span<const uint8_t> page0);

}  // namespace fvd
