// Page keys of a Money file. Pages 1..14 are RC4-enciphered with a key made either from
// the digest of the upper-cased password (Money 2002 and later) or from the header alone
// (Money 2001, which stores the password and compares it). Opening checks the password
// wherever the header allows; the caller must check page 2 when `needsPageCheck()`.
#pragma once

#include "converter/MnyHeader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fvd {

class MnyCipher {
public:
    // `password` is UTF-8; empty means no password. Throws MnyError(WrongPassword).
    static MnyCipher Open(const MnyHeader& header, const std::string& password);

    // True when the header holds nothing to check the password against.
    bool needsPageCheck() const { return FNeedsPageCheck; }

    // Deciphers page `pageNo` in place when it is one of the enciphered pages.
    void DecipherPage(uint32_t pageNo, std::span<uint8_t> page) const;

    static bool IsEnciphered(uint32_t pageNo) { return pageNo >= 1 && pageNo <= 14; }

private:
    std::vector<uint8_t> FBaseKey;  // 20 bytes (digest scheme) or 4 bytes (old scheme)
    size_t FPageNoAt = 0;           // where the page number is mixed into the key
    bool FNeedsPageCheck = false;
};

// The password as the digest scheme hashes it: upper-cased, UTF-16LE, cut or padded to 40 bytes.
std::vector<uint8_t> MnyPasswordBlock(const std::string& password);

}  // namespace fvd
