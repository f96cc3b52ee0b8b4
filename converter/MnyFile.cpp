#include "converter/MnyFile.h"

#include "converter/MnyCipher.h"
#include "converter/MnyError.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fvd {

namespace {

// Page 2 always holds the catalogue's definition: a wrong key turns it into noise.
bool LooksLikeCatalogueDefinition(std::span<const uint8_t> page) {
    return page[0] == 0x02 && page[1] == 0x01 && page[40] == 0x53;
}

}  // namespace

MnyFile MnyFile::Open(const std::string& path, const std::string& password) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw MnyError(MnyError::Kind::Io, "cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw MnyError(MnyError::Kind::Io, "cannot read " + path);
    return FromBytes(std::move(bytes), password);
}

MnyFile MnyFile::FromBytes(std::vector<uint8_t> bytes, const std::string& password) {
    MnyFile f;
    f.FBytes = std::move(bytes);
    f.FHeader = ParseMnyHeader(f.FBytes);
    if (f.FBytes.size() / kMnyPageSize > 0x00FFFFFF)
        throw MnyError(MnyError::Kind::NotMoneyFile, "file too large to be a Money file");
    f.FPageCount = static_cast<uint32_t>(f.FBytes.size() / kMnyPageSize);
    if (f.FPageCount < 15) ThrowCorrupt("file truncated before its catalogue pages");

    MnyCipher cipher = MnyCipher::Open(f.FHeader, password);
    for (uint32_t n = 1; n <= 14; ++n)
        cipher.DecipherPage(n, std::span<uint8_t>(f.FBytes.data() + n * kMnyPageSize, kMnyPageSize));
    if (!LooksLikeCatalogueDefinition(f.page(2))) {
        // With nothing in the header to check, a wrong password shows only here; otherwise
        // the header accepted the password and the page itself is damaged.
        if (cipher.needsPageCheck())
            throw MnyError(MnyError::Kind::WrongPassword, "wrong Money password");
        ThrowCorrupt("the catalogue definition (page 2) is unreadable");
    }
    return f;
}

std::span<const uint8_t> MnyFile::page(uint32_t pageNo) const {
    if (pageNo >= FPageCount)
        ThrowCorrupt("page " + std::to_string(pageNo) + " is beyond the end of the file (" +
                     std::to_string(FPageCount) + " pages)");
    return std::span<const uint8_t>(FBytes.data() + static_cast<size_t>(pageNo) * kMnyPageSize,
                                    kMnyPageSize);
}

}  // namespace fvd
