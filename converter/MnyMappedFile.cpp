/*
 * Maps the file with the mnysys helpers: mapped read-only on construction, unmapped on
 * destruction, and Release drops resident pages.
 */
#include "converter/MnyMappedFile.h"

#include "converter/MnySystem.h"

namespace fvd {

MnyMappedFile::MnyMappedFile(const std::string& path) {
    const mnysys::MappedRegion region = mnysys::MapReadOnly(path);
    FBase = region.base;
    FSize = region.size;
}

MnyMappedFile::~MnyMappedFile() { mnysys::Unmap({FBase, FSize}); }

void MnyMappedFile::Release() const { mnysys::DropResidentPages({FBase, FSize}); }

}  // namespace fvd
