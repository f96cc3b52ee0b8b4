// Byte-level writer and bounds-checked reader for the table metadata serialisation: little-
// endian integers, "short strings" (a length byte then that many 8-bit characters) and raw
// bytes. A read past the end raises EFVDException with the caller's code and the text
// "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/base/LittleEndian.h"

namespace fvd {

class TableMetaWriter {
public:
    template <typename T>
    void Put(T v) {
        uint8_t raw[sizeof(T)];
        PutLE<T>(raw, v);
        Append(raw, sizeof(T));
    }
    void PutBool(bool v) { Put<uint8_t>(v ? 1 : 0); }
    // Names longer than 255 characters are cut to 255, as the length byte allows.
    void PutShortString(const std::string& s);
    void PutBytes(const std::vector<uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
    void Append(const uint8_t* data, size_t size);

    std::vector<uint8_t> FBytes;
};

class TableMetaReader {
public:
    TableMetaReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    template <typename T>
    T Get(int code) {
        Need(sizeof(T), code);
        T v = GetLE<T>(FData + FPos);
        FPos += sizeof(T);
        return v;
    }
    bool GetBool(int code) { return Get<uint8_t>(code) != 0; }
    std::string GetShortString(int code);
    std::vector<uint8_t> GetBytes(size_t n, int code);
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FSize - FPos; }

private:
    void Need(size_t n, int code) const;

    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

}  // namespace fvd
