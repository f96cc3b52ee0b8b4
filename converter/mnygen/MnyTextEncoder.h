// Text as Money stores it, from UTF-8: plain UTF-16LE, or "compressed" (FF FE, then runs of
// one-byte Latin-1 characters alternating with UTF-16LE runs, a 0x00 byte at each switch).
// Compression is used only where every character's low byte is non-zero, so a switch byte
// can never be mistaken for data.
#pragma once

#include "converter/mnygen/MnyBytes.h"

#include <string>

namespace fvd::mnygen {

Bytes EncodePlainText(const std::string& utf8);

// Compressed when possible, plain otherwise; `switches` counts the mode switches written.
Bytes EncodeCompressedText(const std::string& utf8, size_t* switches = nullptr);

}  // namespace fvd::mnygen
