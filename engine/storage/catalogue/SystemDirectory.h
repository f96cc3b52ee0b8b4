// The system directory: a transacted internal file of page type 4 whose first page is
// always page 2, holding 5-byte entries {FileID uint8, FirstPageNo int32} that name the
// database-wide files (1 = table list, 2 = active sessions), stored uncompressed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/catalogue/InternalTransactedAccessFile.h"

namespace fvd {

enum TFVDDBFileType : uint8_t { dbftTablesList = 1, dbftActiveSessionsList = 2 };

struct TFVDSystemDirectoryListItem {
    uint8_t FileID = 0;
    int32_t FirstPageNo = -1;
};

class TFVDSystemDirectory {
public:
    static constexpr int32_t kSystemDirectoryPageNo = 2;

    explicit TFVDSystemDirectory(TFVDPageManager& PageManager);

    // Creates the file in the system session; it must land on page 2 (else 30392).
    void CreateDirectory();
    void LoadDirectory();
    void SaveDirectory();
    // Adds an entry (saved by SaveDirectory).
    void CreateFile(TFVDDBFileType FileType, int32_t FirstPageNo);
    // -1 when the directory names no such file.
    int32_t GetFileFirstPageNo(TFVDDBFileType FileType) const;
    const std::vector<TFVDSystemDirectoryListItem>& Files() const { return FFileList; }

private:
    TFVDPageManager& LPageManager;
    TFVDInternalDBTransactedAccessFile FHandle;
    std::vector<TFVDSystemDirectoryListItem> FFileList;
};

}  // namespace fvd
