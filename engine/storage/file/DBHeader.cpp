/*
 * Serialises the dossier file header, the crypto header and the locked-bytes block to and from
 * fixed little-endian byte layouts. Each Encode zeroes its kSize bytes first, so any byte that no
 * field covers is written as zero. Each Decode reads the same offsets back into a fresh value.
 * Decode checks neither the signature nor the sizes, and the caller's buffer must hold every byte
 * it reads.
 */
#include "engine/storage/file/DBHeader.h"

#include <cstring>

#include "engine/storage/base/LittleEndian.h"

namespace fvd {

void TFVDDBHeader::SetStandardSignature() { std::memcpy(Signature.data(), kDatabaseSignature, kSignatureSize); }

// Offsets: signature at 0–15, header size at 16, an 8-byte double version at 18, two 16-bit page
// fields at 26 and 28, three 32-bit fields at 30, 34 and 38, then single bytes at 42 and 43.
void TFVDDBHeader::Encode(uint8_t* out) const {
    std::memset(out, 0, kSize);
    std::memcpy(out, Signature.data(), 16);
    PutLE<int16_t>(out + 16, HeaderSize);
    PutLE<double>(out + 18, Version);
    PutLE<uint16_t>(out + 26, PageSize);
    PutLE<uint16_t>(out + 28, PageCountInExtent);
    PutLE<int32_t>(out + 30, TotalPageCount);
    PutLE<int32_t>(out + 34, LastUsedPageNo);
    PutLE<int32_t>(out + 38, State);
    out[42] = WriteChangesState;
    // Encrypted is written as 0xFF or 0, but Decode treats any non-zero byte as true.
    out[43] = Encrypted ? 0xFF : 0;
}

TFVDDBHeader TFVDDBHeader::Decode(const uint8_t* in) {
    TFVDDBHeader h;
    std::memcpy(h.Signature.data(), in, 16);
    h.HeaderSize = GetLE<int16_t>(in + 16);
    h.Version = GetLE<double>(in + 18);
    h.PageSize = GetLE<uint16_t>(in + 26);
    h.PageCountInExtent = GetLE<uint16_t>(in + 28);
    h.TotalPageCount = GetLE<int32_t>(in + 30);
    h.LastUsedPageNo = GetLE<int32_t>(in + 34);
    h.State = GetLE<int32_t>(in + 38);
    h.WriteChangesState = in[42];
    h.Encrypted = in[43] != 0;
    return h;
}

// The control block is copied whole from offset 4, and its CRC follows at the fixed offset 260.
void TFVDCryptoHeader::Encode(uint8_t* out) const {
    std::memset(out, 0, kSize);
    PutLE<int16_t>(out, CryptoHeaderSize);
    out[2] = CryptoAlgorithm;
    out[3] = CryptoMode;
    std::memcpy(out + 4, ControlBlock.data(), ControlBlock.size());
    PutLE<uint32_t>(out + 260, ControlBlockCRC);
}

TFVDCryptoHeader TFVDCryptoHeader::Decode(const uint8_t* in) {
    TFVDCryptoHeader h;
    h.CryptoHeaderSize = GetLE<int16_t>(in);
    h.CryptoAlgorithm = in[2];
    h.CryptoMode = in[3];
    std::memcpy(h.ControlBlock.data(), in + 4, h.ControlBlock.size());
    h.ControlBlockCRC = GetLE<uint32_t>(in + 260);
    return h;
}

void TFVDLockedBytes::Encode(uint8_t* out) const {
    std::memset(out, 0, kSize);
    // Only the size field is stored; the rest of the kSize bytes stay zero.
    PutLE<int16_t>(out, LockedByteSize);
}

TFVDLockedBytes TFVDLockedBytes::Decode(const uint8_t* in) {
    TFVDLockedBytes b;
    b.LockedByteSize = GetLE<int16_t>(in);
    return b;
}

}  // namespace fvd
