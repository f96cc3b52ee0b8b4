/*
 * Checks that page 0 is an MSISAM header and returns a copy with its masked region unmasked. The
 * cipher flags, scheme, salt, creation date and check bytes are read from that copy. The caller's
 * span is only read.
 */
#include "converter/MnyHeader.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"
#include "converter/Rc4.h"

#include <algorithm>
#include <cstring>

namespace fvd {

namespace {

constexpr size_t kMaskedStart = kMnyMaskedStart;
constexpr size_t kMaskedLength = kMnyMaskedLength;
constexpr const uint8_t (&kMaskKey)[4] = kMnyMaskKey;
constexpr size_t kFlagsOffset = kMnyFlagsAt;
constexpr size_t kSaltOffset = kMnySaltAt;
constexpr size_t kCheckBase = kMnyCheckBase;

}  // namespace

MnyHeader ParseMnyHeader(std::span<const uint8_t> page0) {
    if (page0.size() < kMnyPageSize)
        throw MnyError(MnyError::Kind::NotMoneyFile, "file too short to be a Money file");
    if (page0[0] != 0x00)
        throw MnyError(MnyError::Kind::NotMoneyFile, "not a Money file (bad header page type)");
    // Checking the Access signature first lets an Access file get its own message instead of the
    // generic missing-signature one.
    if (std::memcmp(page0.data() + 4, "Standard Jet DB", 15) == 0)
        throw MnyError(MnyError::Kind::NotMoneyFile, "an Access database, not a Money file");
    if (std::memcmp(page0.data() + 4, "MSISAM Database", 15) != 0)
        throw MnyError(MnyError::Kind::NotMoneyFile, "not a Money file (no MSISAM signature)");
    if (page0[0x14] != 0x01)
        throw MnyError(MnyError::Kind::NotMoneyFile,
                       "unsupported Money file engine version " + std::to_string(page0[0x14]));

    MnyHeader h;
    h.page.assign(page0.begin(), page0.begin() + kMnyPageSize);
    // The salt at 0x72 lies inside the masked region 0x18..0x97, so unmasking must come before it
    // is read; the flags at 0x298 lie outside it.
    Rc4Apply(kMaskKey, std::span<uint8_t>(h.page.data() + kMaskedStart, kMaskedLength));

    ByteReader r(h.page, "header page");
    h.flags = r.u8(kFlagsOffset);
    // Any of the bits 0x06 selects a digest scheme, and bit 0x20 picks SHA-1: kMnyFlagsDigestMd5
    // (0x1D) gives DigestMd5, kMnyFlagsDigestSha1 (0x3D) gives DigestSha1, and a flags byte of 0
    // keeps the stored-password scheme.
    if (h.flags & 0x06)
        h.scheme = (h.flags & 0x20) ? MnyCipherScheme::DigestSha1 : MnyCipherScheme::DigestMd5;
    else
        h.scheme = MnyCipherScheme::StoredPassword;
    std::copy_n(h.page.begin() + kSaltOffset, 8, h.salt.begin());
    h.creationDate = r.f64(kSaltOffset);
    // The check bytes sit at an offset chosen by the first salt byte: at most 0x2E9 + 255 + 4,
    // always inside the page.
    auto check = r.slice(kCheckBase + h.salt[0], 4);
    std::copy(check.begin(), check.end(), h.check.begin());
    return h;
}

}  // namespace fvd
