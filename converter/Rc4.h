// RC4 key stream, used by Money files both to mask the header and to encipher pages 1..14.
// Enciphering and deciphering are the same XOR; every call starts a fresh key stream.
#pragma once

#include <cstdint>
#include <span>

namespace fvd {

// XORs `data` in place with the RC4 key stream of `key` (key must not be empty).
void Rc4Apply(std::span<const uint8_t> key, std::span<uint8_t> data);

}  // namespace fvd
