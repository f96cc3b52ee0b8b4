// Text as Money stores it: UTF-16LE, or "compressed" when it starts with FF FE (runs of
// one-byte Latin-1 characters alternating with UTF-16LE runs, each switch marked by a 0x00
// byte). Decoding gives UTF-8 and never fails: odd trailing bytes and lone surrogates
// become U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fvd {

// `modeSwitches`, when given, is increased by the switches met in a compressed value.
std::string DecodeMnyText(std::span<const uint8_t> bytes, size_t* modeSwitches = nullptr);

// Appends code point `cp` to `out` as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace fvd
