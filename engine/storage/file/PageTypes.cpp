/*
 * Turns a page type number into its display name.
 */
#include "engine/storage/file/PageTypes.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

std::string PageTypeName(int pageType) {
    static const char* const names[] = {
        "Unknown Page", "Empty Page", "EAM Page", "PFS Page", "FileSystemDirectory Page",
        "ActiveSessionList Page", "TableList Page", "TableLocks Page", "TableMetaData Page",
        "TableMostUpdated Page", "TableRecord Page", "TableBlob Page", "TableIndex Page"};
    // The range check runs before indexing, so names is read only at 0 .. ptTableIndex; its order
    // must follow the enum's values.
    if (pageType < 0 || pageType > ptTableIndex) throw EFVDException(native::UnknownPageType, pageType);
    return names[pageType];
}

}  // namespace fvd
