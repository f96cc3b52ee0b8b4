// The fixed head of a dossier file: database header (76 bytes), crypto header (280),
// locked-bytes area (20) and the last object identifier (4), each encoded to and from its
// exact little-endian bytes. Offsets of fields inside each block are part of the format.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace fvd {

constexpr char kDatabaseSignature[] = "FINTROVE0DOSSIER";  // 16 characters, stored without terminator
constexpr size_t kSignatureSize = 16;
constexpr double kDatabaseVersion = 7.9;
constexpr double kMinConsistentVersion = 2.99;

constexpr uint8_t kWriteChangesConsistent = 2;
constexpr uint8_t kWriteChangesWriting = 1;

struct TFVDDBHeader {
    static constexpr int16_t kSize = 76;
    static constexpr int64_t kWriteChangesStateOffset = 42;

    std::array<char, 16> Signature{};
    int16_t HeaderSize = kSize;
    double Version = kDatabaseVersion;
    uint16_t PageSize = 4096;
    uint16_t PageCountInExtent = 8;
    int32_t TotalPageCount = 0;
    int32_t LastUsedPageNo = -1;
    int32_t State = 0;
    uint8_t WriteChangesState = kWriteChangesConsistent;
    bool Encrypted = false;  // stored as 0xFF / 0

    // The signature bytes as text, up to the first zero byte.
    std::string SignatureText() const { return std::string(Signature.data(), strnlen(Signature.data(), Signature.size())); }
    void SetStandardSignature();
    void Encode(uint8_t* out) const;             // kSize bytes
    static TFVDDBHeader Decode(const uint8_t* in);
};

enum TFVDCryptoAlgorithm : uint8_t {
    craRijndael_128 = 0, craRijndael_256 = 1, craDES_Single = 2, craDES_Triple = 3,
    craBlowfish = 4, craTwofish_128 = 5, craTwofish_256 = 6, craSquare = 7,
};

struct TFVDCryptoHeader {
    static constexpr int16_t kSize = 280;

    int16_t CryptoHeaderSize = kSize;
    uint8_t CryptoAlgorithm = 0;
    uint8_t CryptoMode = 0;
    std::array<uint8_t, 256> ControlBlock{};
    uint32_t ControlBlockCRC = 0;

    void Encode(uint8_t* out) const;             // kSize bytes
    static TFVDCryptoHeader Decode(const uint8_t* in);
};

// Only the positions of these bytes matter: they are lock targets.
struct TFVDLockedBytes {
    static constexpr int16_t kSize = 20;
    static constexpr int kFSMByte = 2;
    static constexpr int kTablesByte = 3;
    static constexpr int kDBHeaderByte = 4;

    int16_t LockedByteSize = kSize;

    void Encode(uint8_t* out) const;             // kSize bytes
    static TFVDLockedBytes Decode(const uint8_t* in);
};

struct TFVDPassword {
    std::string Password;
    TFVDCryptoAlgorithm CryptoAlgorithm = craRijndael_128;
};

}  // namespace fvd
