/*
 * Builds the RC4 page key of a Money file and checks the password while doing it. In the
 * stored-password scheme, the header area is unmasked with the creation date, its password is
 * compared case-insensitively, and a 4-byte key is folded from header bytes. In the digest scheme,
 * the 40-byte upper-cased password block is hashed, and its first 16 bytes plus the salt check the
 * password through RC4. DecipherPage then mixes each page number into a copy of the key.
 */
#include "converter/MnyCipher.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"
#include "converter/MnySystem.h"
#include "converter/Rc4.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace fvd {

namespace {

constexpr size_t kPasswordBlock = 40;

// UTF-16 code units of `text` with each character upper-cased by its simple mapping,
// which keeps one character for one (as Windows does: "ß" stays "ß").
std::u16string UpperUtf16(const std::string& text) {
    icu::UnicodeString src = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString upper;
    for (int32_t i = 0; i < src.length();) {
        UChar32 c = src.char32At(i);
        upper.append(u_toupper(c));
        i += U16_LENGTH(c);
    }
    return std::u16string(reinterpret_cast<const char16_t*>(upper.getBuffer()), upper.length());
}

// Reads at most 19 UTF-16LE units from the unmasked 40-byte password slot and stops at the first
// zero unit.
std::u16string StoredPassword(std::span<const uint8_t> area) {
    std::u16string out;
    for (size_t i = 0; i + 1 < kPasswordBlock; i += 2) {
        char16_t c = static_cast<char16_t>(area[i] | (area[i + 1] << 8));
        if (c == 0) break;
        out.push_back(c);
    }
    return out;
}

// Upper-cases unit by unit; a mapping that would leave the BMP keeps the original unit, so the
// length never changes.
std::u16string UpperUtf16(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) out.push_back(static_cast<char16_t>(u_toupper(c) <= 0xFFFF ? u_toupper(c) : c));
    return out;
}

}  // namespace

std::vector<uint8_t> MnyPasswordBlock(const std::string& password) {
    std::vector<uint8_t> block(kPasswordBlock, 0);
    std::u16string units = UpperUtf16(password);
    // At most 20 units fit; "abc" becomes 41 00 42 00 43 00 followed by 34 zero bytes.
    for (size_t i = 0; i < units.size() && 2 * i + 1 < kPasswordBlock; ++i) {
        block[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        block[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    return block;
}

MnyCipher MnyCipher::Open(const MnyHeader& header, const std::string& password) {
    MnyCipher cipher;
    if (header.scheme == MnyCipherScheme::StoredPassword) {
        // The key comes from the header alone; the password is only compared.
        ByteReader r(header.page, "header page");
        double created = header.creationDate;
        // A NaN, infinite or out-of-range date gives 0, which leaves the area unmasked; 36526.75
        // truncates to 36526.
        int32_t m = (std::isfinite(created) && std::fabs(created) < 2147483647.0)
                        ? static_cast<int32_t>(created) : 0;
        uint8_t mb[4];
        for (int i = 0; i < 4; ++i) mb[i] = static_cast<uint8_t>(static_cast<uint32_t>(m) >> (8 * i));
        auto raw = r.slice(0x42, 80);
        std::vector<uint8_t> area(raw.begin(), raw.end());
        // The masking repeats the 4 date bytes over area bytes 0..39 and 60..79; bytes 40..59 stay
        // as read.
        for (size_t i = 0; i < 40; ++i) area[i] ^= mb[i % 4];
        for (size_t i = 0; i < 20; ++i) area[60 + i] ^= mb[i % 4];

        // Both sides are upper-cased before comparison. The header side uses the UTF-16 overload,
        // and the given password uses the UTF-8 one.
        if (UpperUtf16(StoredPassword(area)) != UpperUtf16(password))
            throw MnyError(MnyError::Kind::WrongPassword, "wrong Money password");

        uint32_t k = r.u32(0x72);
        // Takes the low byte of each of the 40 units across the whole 80-byte area, shifted by its
        // position modulo 24, so no shift exceeds 23 bits.
        for (uint32_t pos = 0; pos < 40; ++pos) k ^= static_cast<uint32_t>(area[2 * pos]) << (pos % 24);
        for (uint32_t pos = 0; pos < 15; ++pos) k ^= static_cast<uint32_t>(r.u8(4 + pos)) << (pos % 24);
        cipher.FBaseKey = {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8),
                           static_cast<uint8_t>(k >> 16), static_cast<uint8_t>(k >> 24)};
        // With a 4-byte key at offset 0, the page number is XORed over the whole key.
        cipher.FPageNoAt = 0;
        return cipher;
    }

    const auto kind = header.scheme == MnyCipherScheme::DigestSha1 ? mnysys::DigestKind::Sha1 : mnysys::DigestKind::Md5;
    std::vector<uint8_t> digest = mnysys::Digest(kind, MnyPasswordBlock(password));
    // A SHA-1 digest is cut to 16 bytes, so both digest kinds give the same key length.
    digest.resize(16);

    // An all-zero check field means the header cannot confirm the password. The cipher then
    // reports needsPageCheck so the caller verifies page 2 instead.
    bool hasCheck = std::any_of(header.check.begin(), header.check.end(), [](uint8_t b) { return b != 0; });
    if (hasCheck) {
        std::vector<uint8_t> checkKey(digest);
        checkKey.insert(checkKey.end(), header.salt.begin(), header.salt.end());
        uint8_t check[4];
        std::copy(header.check.begin(), header.check.end(), check);
        Rc4Apply(checkKey, check);
        // The password is right when RC4 of the check bytes, keyed by digest plus salt, reproduces
        // the first 4 salt bytes.
        if (!std::equal(check, check + 4, header.salt.begin()))
            throw MnyError(MnyError::Kind::WrongPassword, "wrong Money password");
    }
    cipher.FNeedsPageCheck = !hasCheck;
    cipher.FBaseKey = digest;
    cipher.FBaseKey.insert(cipher.FBaseKey.end(), header.salt.begin(), header.salt.begin() + 4);
    // The key is the 16 digest bytes followed by 4 salt bytes, and the page number lands on the
    // salt part.
    cipher.FPageNoAt = 16;
    return cipher;
}

void MnyCipher::DecipherPage(uint32_t pageNo, std::span<uint8_t> page) const {
    if (!IsEnciphered(pageNo)) return;
    // Works on a copy, so the base key stays unchanged between pages; pages outside 1..14 are
    // returned untouched.
    std::vector<uint8_t> key(FBaseKey);
    for (size_t i = 0; i < 4; ++i) key[FPageNoAt + i] ^= static_cast<uint8_t>(pageNo >> (8 * i));
    Rc4Apply(key, page);
}

}  // namespace fvd
