/*
 * Turns whole blocks into zlib or bzip2 streams and back, turning every library failure and every
 * output length other than the expected one into an EFVDException. zlib work goes through one
 * deflate and one inflate stream per thread, reset between buffers; bzip2 uses its one-call buffer
 * functions. CompressBuffer and DecompressBuffer choose the coder from the algorithm.
 */
#include "engine/storage/blobs/Compression.h"

#include "engine/storage/base/FVDException.h"

#include <bzlib.h>
#include <zlib.h>

#include <cctype>
#include <limits>
#include <utility>

namespace fvd {

namespace {

[[noreturn]] void CompressFailed(int algorithm, int mode, size_t inSize, size_t outSize) {
    throw EFVDException(native::CompressBufferFailed, algorithm, mode, inSize, outSize);
}

[[noreturn]] void DecompressFailed(int algorithm, size_t inSize, size_t outSize) {
    throw EFVDException(native::DecompressBufferFailed, algorithm, inSize, outSize);
}

[[noreturn]] void WrongLength(size_t got, size_t expected) {
    throw EFVDException(native::DecompressBufferFailedUncompSize, got, expected);
}

// Sizes pass to zlib and bzip2 as unsigned int; half that range is the limit accepted here.
bool FitsUInt(size_t n) { return n <= std::numeric_limits<unsigned int>::max() / 2; }

// zlib's stream state is a few hundred kilobytes: one per thread is kept and reset between
// buffers (a reset stream compresses exactly as a new one), not built for every memo.
class ZlibDeflater {
public:
    ~ZlibDeflater() { End(); }
    // A stream at this level, ready for a new buffer; null when zlib refuses it.
    z_stream* For(int level) {
        // A stream at the same level is reset and reused; another level, or a failed reset, ends
        // it and builds a new one.
        if (FLevel == level && deflateReset(&FStream) == Z_OK) return &FStream;
        End();
        // When this fails FLevel stays -1, so the next call tries to build again and the
        // destructor does not end a stream that never started.
        if (deflateInit2(&FStream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
        FLevel = level;
        return &FStream;
    }

private:
    void End() {
        // FLevel of -1 marks that no stream is live, so deflateEnd only runs on an initialised
        // stream.
        if (FLevel >= 0) deflateEnd(&FStream);
        FLevel = -1;
        FStream = z_stream{};
    }
    z_stream FStream{};
    int FLevel = -1;
};

class ZlibInflater {
public:
    ~ZlibInflater() { End(); }
    z_stream* Get() {
        // Same pattern as ZlibDeflater, with FReady in place of the level.
        if (FReady && inflateReset(&FStream) == Z_OK) return &FStream;
        End();
        FReady = inflateInit(&FStream) == Z_OK;
        return FReady ? &FStream : nullptr;
    }

private:
    void End() {
        if (FReady) inflateEnd(&FStream);
        FReady = false;
        FStream = z_stream{};
    }
    z_stream FStream{};
    bool FReady = false;
};

// Runs a whole buffer through the stream into out in one call (deflate or inflate); the
// stream's result code and the bytes it produced.
template <typename Run>
std::pair<int, size_t> Pass(z_stream* z, const uint8_t* data, size_t size, std::vector<uint8_t>& out, Run run) {
    z->next_in = const_cast<Bytef*>(data);
    z->avail_in = uInt(size);
    z->next_out = out.data();
    z->avail_out = uInt(out.size());
    // With Z_FINISH one call must consume all input; total_out counts from the last reset or init,
    // so it is the output of this buffer alone.
    const int rc = run(z, Z_FINISH);
    return {rc, size_t(z->total_out)};
}

std::vector<uint8_t> ZlibCompress(uint8_t mode, const uint8_t* data, size_t size) {
    thread_local ZlibDeflater deflater;
    // Levels above 9 are refused before zlib sees them; mode 0 is zlib's level 0, which stores
    // without compressing.
    z_stream* z = mode > 9 || !FitsUInt(size) ? nullptr : deflater.For(mode);
    if (!z) CompressFailed(acaZLIB, mode, size, 0);
    // deflateBound gives a size that a single Z_FINISH pass cannot outgrow, so anything short of
    // Z_STREAM_END is a failure.
    std::vector<uint8_t> out(deflateBound(z, uLong(size)));
    const auto [rc, produced] = Pass(z, data, size, out, deflate);
    if (rc != Z_STREAM_END || produced == 0) CompressFailed(acaZLIB, mode, size, produced);
    out.resize(produced);
    return out;
}

std::vector<uint8_t> ZlibDecompress(const uint8_t* data, size_t size, size_t expected) {
    thread_local ZlibInflater inflater;
    z_stream* z = !FitsUInt(size) || !FitsUInt(expected) ? nullptr : inflater.Get();
    if (!z) DecompressFailed(acaZLIB, size, 0);
    // One spare byte tells "longer than expected" apart from "exactly as expected".
    std::vector<uint8_t> out(expected + 1);
    const auto [rc, produced] = Pass(z, data, size, out, inflate);
    // Example with expected 100: a stream that ends after 100 bytes passes, one that ends after 99
    // is WrongLength. A stream that fills all 101 bytes without ending is too long and also
    // WrongLength; one that stops short without ending is a decompression failure.
    if (rc == Z_STREAM_END) {
        if (produced != expected) WrongLength(produced, expected);
        out.resize(produced);
        return out;
    }
    if (produced > expected) WrongLength(produced, expected);
    DecompressFailed(acaZLIB, size, produced);
}

std::vector<uint8_t> BzipCompress(uint8_t mode, const uint8_t* data, size_t size) {
    // The mode is bzip2's block size in units of 100000 bytes, so only 1 to 9 are valid.
    if (mode < 1 || mode > 9 || !FitsUInt(size)) CompressFailed(acaBZIP, mode, size, 0);
    // bzip2's documented worst case: 1% larger plus 600 bytes.
    std::vector<uint8_t> out(size + size / 100 + 601);
    // outLen goes in as the buffer size and comes back as the compressed length; for example 1000
    // input bytes get a 1611-byte buffer.
    unsigned int outLen = unsigned(out.size());
    char none = 0;  // the library refuses a null source even for 0 bytes
    int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &outLen,
                                      data ? const_cast<char*>(reinterpret_cast<const char*>(data)) : &none,
                                      unsigned(size), mode, 0, 0);
    if (rc != BZ_OK || outLen == 0) CompressFailed(acaBZIP, mode, size, rc == BZ_OK ? outLen : 0);
    out.resize(outLen);
    return out;
}

std::vector<uint8_t> BzipDecompress(const uint8_t* data, size_t size, size_t expected) {
    if (!FitsUInt(size) || !FitsUInt(expected)) DecompressFailed(acaBZIP, size, 0);
    // As with zlib, one spare byte makes an overlong result visible.
    std::vector<uint8_t> out(expected + 1);
    unsigned int outLen = unsigned(out.size());
    char none = 0;
    int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &outLen,
                                        data ? const_cast<char*>(reinterpret_cast<const char*>(data)) : &none,
                                        unsigned(size), 0, 0);
    // BZ_OUTBUFF_FULL means the value needs more than expected + 1 bytes; the buffer size is
    // reported as the length got.
    if (rc == BZ_OUTBUFF_FULL) WrongLength(out.size(), expected);
    if (rc != BZ_OK) DecompressFailed(acaBZIP, size, 0);
    if (outLen != expected) WrongLength(outLen, expected);
    out.resize(outLen);
    return out;
}

}  // namespace

TFVDCompressionAlgorithm CompressionAlgorithmFromName(const std::string& name) {
    std::string up = name;
    // Each byte goes through unsigned char so bytes above 127 stay valid arguments to toupper;
    // "NONE" and unknown names both end at acaNone.
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (up == "ZLIB") return acaZLIB;
    if (up == "BZIP") return acaBZIP;
    if (up == "PPM") return acaPPM;
    return acaNone;
}

std::vector<uint8_t> CompressBuffer(TFVDCompressionAlgorithm algorithm, uint8_t mode,
                                    const uint8_t* data, size_t size) {
    switch (algorithm) {
    // acaNone copies the input as it is, an empty input included.
    case acaNone: return std::vector<uint8_t>(data, data + size);
    case acaZLIB: return ZlibCompress(mode, data, size);
    case acaBZIP: return BzipCompress(mode, data, size);
    // CompressFailed does not return, so the switch needs no return after it.
    default: CompressFailed(algorithm, mode, size, 0);  // acaPPM: no coder
    }
}

std::vector<uint8_t> DecompressBuffer(TFVDCompressionAlgorithm algorithm,
                                      const uint8_t* data, size_t size, size_t expectedSize) {
    switch (algorithm) {
    case acaNone:
        // Stored bytes of an uncompressed block must already have the expected length.
        if (size != expectedSize) WrongLength(size, expectedSize);
        return std::vector<uint8_t>(data, data + size);
    case acaZLIB: return ZlibDecompress(data, size, expectedSize);
    case acaBZIP: return BzipDecompress(data, size, expectedSize);
    default: DecompressFailed(algorithm, size, 0);
    }
}

}  // namespace fvd
