#include "converter/MnyFile.h"

#include "converter/MnyCipher.h"
#include "converter/MnyError.h"

namespace fvd {

namespace {

// Page 2 always holds the catalogue's definition: a wrong key turns it into noise.
bool LooksLikeCatalogueDefinition(std::span<const uint8_t> page) {
    return page[0] == kMnyPageTdef && page[1] == 0x01 && page[40] == kMnySystemTable;
}

constexpr uint32_t kPagesBetweenReleases = 16;

}  // namespace

MnyFile MnyFile::Open(const std::string& path, const std::string& password) {
    MnyFile f;
    f.FMapped = std::make_shared<const MnyMappedFile>(path);
    f.FAll = f.FMapped->bytes();
    f.Open(password);
    return f;
}

MnyFile MnyFile::FromBytes(std::vector<uint8_t> bytes, const std::string& password) {
    MnyFile f;
    f.FBytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    f.FAll = *f.FBytes;
    f.Open(password);
    return f;
}

void MnyFile::Open(const std::string& password) {
    FHeader = ParseMnyHeader(FAll);
    if (FAll.size() / kMnyPageSize > 0x00FFFFFF)
        throw MnyError(MnyError::Kind::NotMoneyFile, "file too large to be a Money file");
    FPageCount = static_cast<uint32_t>(FAll.size() / kMnyPageSize);
    if (FPageCount <= kMnyLastEncipheredPage) ThrowCorrupt("file truncated before its catalogue pages");

    MnyCipher cipher = MnyCipher::Open(FHeader, password);
    FDeciphered.assign(FAll.begin() + kMnyPageSize, FAll.begin() + (kMnyLastEncipheredPage + 1) * kMnyPageSize);
    for (uint32_t n = 1; n <= kMnyLastEncipheredPage; ++n)
        cipher.DecipherPage(n, std::span<uint8_t>(FDeciphered.data() + (n - 1) * kMnyPageSize, kMnyPageSize));
    if (!LooksLikeCatalogueDefinition(page(kMnyCatalogueTdef))) {
        // With nothing in the header to check, a wrong password shows only here; otherwise
        // the header accepted the password and the page itself is damaged.
        if (cipher.needsPageCheck())
            throw MnyError(MnyError::Kind::WrongPassword, "wrong Money password");
        ThrowCorrupt("the catalogue definition (page 2) is unreadable");
    }
}

std::span<const uint8_t> MnyFile::page(uint32_t pageNo) const {
    if (pageNo >= FPageCount)
        ThrowCorrupt("page " + std::to_string(pageNo) + " is beyond the end of the file (" +
                     std::to_string(FPageCount) + " pages)");
    if (pageNo >= 1 && pageNo <= kMnyLastEncipheredPage)
        return std::span<const uint8_t>(FDeciphered.data() + static_cast<size_t>(pageNo - 1) * kMnyPageSize,
                                        kMnyPageSize);
    // The system maps a file in large blocks (up to 2 MB) around each page touched; letting it
    // drop them every few pages keeps memory bounded even when a table's pages lie scattered
    // over the whole file. Spans handed out stay valid: touching them again reads them back.
    if (FMapped && ++FPagesSinceRelease >= kPagesBetweenReleases) {
        FPagesSinceRelease = 0;
        FMapped->Release();
    }
    return FAll.subspan(static_cast<size_t>(pageNo) * kMnyPageSize, kMnyPageSize);
}

}  // namespace fvd
