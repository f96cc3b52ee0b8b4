/*
 * Turns Money's stored text into UTF-8. DecodeMnyText walks the bytes, in compressed or plain
 * UTF-16LE form, and feeds 16-bit units to a Utf16Sink. The sink pairs surrogates and writes code
 * points through AppendUtf8. It is flushed when it goes out of scope, so a high surrogate left at
 * the end still becomes U+FFFD before the string is returned.
 */
#include "converter/MnyText.h"

namespace fvd {

// The code point is encoded in 1 to 4 bytes according to its range. For example, U+00E9 gives 0xC0
// | (0xE9 >> 6) = C3 and 0x80 | (0xE9 & 0x3F) = A9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Collects UTF-16 code units and pairs surrogates as they come.
class Utf16Sink {
public:
    explicit Utf16Sink(std::string& out) : FOut(out) {}
    ~Utf16Sink() { Flush(); }

    void Put(uint16_t unit) {
        // A low surrogate after a held high one completes the pair. For example, D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (unit >= 0xDC00 && unit <= 0xDFFF && FHigh) {
            AppendUtf8(FOut, 0x10000 + ((FHigh - 0xD800) << 10) + (unit - 0xDC00));
            FHigh = 0;
            return;
        }
        // Any other unit first turns a held high surrogate into U+FFFD.
        Flush();
        if (unit >= 0xD800 && unit <= 0xDBFF) FHigh = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF) AppendUtf8(FOut, kReplacement);
        else AppendUtf8(FOut, unit);
    }
    void Flush() {
        if (FHigh) AppendUtf8(FOut, kReplacement);
        FHigh = 0;
    }

private:
    std::string& FOut;
    uint32_t FHigh = 0;
};

}  // namespace

std::string DecodeMnyText(std::span<const uint8_t> bytes, size_t* modeSwitches) {
    std::string out;
    out.reserve(bytes.size());
    {
        Utf16Sink sink(out);
        // After its FF FE marker, compressed text starts in one-byte mode.
        if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            bool compressed = true;
            size_t i = 2;
            while (i < bytes.size()) {
                if (bytes[i] == 0x00) {  // mode switch
                    compressed = !compressed;
                    if (modeSwitches) ++*modeSwitches;
                    ++i;
                } else if (compressed) {
                    sink.Put(bytes[i]);
                    ++i;
                } else if (i + 1 < bytes.size()) {
                    sink.Put(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
                    i += 2;
                } else {
                    sink.Put(kReplacement);
                    ++i;
                }
            }
        } else {
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                sink.Put(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
            if (bytes.size() % 2) sink.Put(kReplacement);
        }
    }
    return out;
}

}  // namespace fvd
