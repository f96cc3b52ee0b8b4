// Block compressors behind BLOB values and the table metadata: zlib and bzip2 through the
// system libraries with fixed parameters, so that stored bytes are reproducible. Every
// library failure becomes an EFVDException: 10085 when compressing, 10087 when
// decompressing (10088 when the output has another length than expected). The PPM
// algorithm has no coder here: its values fail with 10085 / 10087.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fvd {

enum TFVDCompressionAlgorithm : uint8_t { acaNone = 0, acaZLIB = 1, acaBZIP = 2, acaPPM = 3 };
enum TFVDCompressionLevel : uint8_t { aclNone = 0, aclFastest = 1, aclNormal = 2, aclMaximum = 3 };

// A BLOB field's compression as the component interface carries it.
struct TFVDCompression {
    TFVDCompressionAlgorithm CompressionAlgorithm = acaNone;
    uint8_t CompressionMode = 0;
    TFVDCompressionLevel CompressionLevel = aclNone;
};

// "NONE", "ZLIB", "BZIP", "PPM" in any case, as SQL table definitions name them; any other
// name means acaNone.
TFVDCompressionAlgorithm CompressionAlgorithmFromName(const std::string& name);

// Compressed bytes of one block. acaZLIB: one zlib stream at level `mode` (deflate,
// 15 window bits, memory level 8, default strategy). acaBZIP: one bzip2 stream with block
// size mode x 100000, work factor 0, no verbosity. acaNone returns the bytes unchanged.
// Never returns an empty result for a compressing algorithm.
std::vector<uint8_t> CompressBuffer(TFVDCompressionAlgorithm algorithm, uint8_t mode,
                                    const uint8_t* data, size_t size);

// Inverse of CompressBuffer; `expectedSize` is the length the block must decompress to.
std::vector<uint8_t> DecompressBuffer(TFVDCompressionAlgorithm algorithm,
                                      const uint8_t* data, size_t size, size_t expectedSize);

}  // namespace fvd
