// A table's counters file (its "most updated" file): a transacted internal file of page
// type 9, uncompressed: int32 N, N x int64 last auto-increment value per field (0 for other
// fields), int32 table state, int32 record count (low 32 bits). Rewritten after every row
// operation; content of another length is refused (20164) rather than half-read.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/catalogue/InternalTransactedAccessFile.h"

namespace fvd {

struct TFVDTableCounters {
    std::vector<int64_t> LastAutoIncValues;
    int32_t TableState = 0;
    int32_t RecordCount = 0;

    std::vector<uint8_t> Encode() const;
    static TFVDTableCounters Decode(const std::vector<uint8_t>& bytes);
};

class TFVDTableMostUpdatedFile {
public:
    explicit TFVDTableMostUpdatedFile(TFVDPageManager& PageManager) : FHandle(PageManager, ptTableMostUpdated) {}

    void CreateFile(int32_t SessionID) { FHandle.CreateFile(SessionID); }
    void OpenFile(int32_t StartPageNo) { FHandle.OpenFile(StartPageNo); }
    void DeleteFile(int32_t SessionID) { FHandle.DeleteFile(SessionID); }
    void InitFileHeader(int32_t SessionID) { FHandle.InitFileHeader(SessionID); }
    TFVDTableCounters Load(int32_t SessionID) { return TFVDTableCounters::Decode(FHandle.ReadAll(SessionID)); }
    void Save(int32_t SessionID, const TFVDTableCounters& counters);

    int32_t StartPageNo() const { return FHandle.StartPageNo(); }

private:
    TFVDInternalDBTransactedAccessFile FHandle;
};

}  // namespace fvd
