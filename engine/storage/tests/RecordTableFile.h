// One table's records in a dossier file, without the catalogue, for the record and index tests:
// made in a new file, or reopened from the metadata and counters Close saved, as a later run
// would find them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/btree/RecordPageIndexDirectory.h"

namespace fvd::test {

class RecordTableFile {
public:
    // What the catalogue keeps for the record manager between two openings.
    struct Saved {
        std::vector<uint8_t> metadata;
        uint8_t counters[8] = {};
    };

    // A new file holding one empty table.
    RecordTableFile(const std::string& file, int32_t tableID, const RecordLayout& layout, int32_t session) {
        pm.CreateAndOpenDatabase(file, "");
        rm = std::make_unique<TFVDDiskRecordManager>(&pm, tableID, RecordPageIndexFactory(pm));
        rm->Init(layout);
        rm->CreateRecordPageIndex(session);
    }
    // The file opened again with what Close saved.
    RecordTableFile(const std::string& file, int32_t tableID, const RecordLayout& layout, const Saved& saved) {
        bool readOnly = false, multiUser = false;
        pm.OpenDatabase(file, "", readOnly, repairNeeded, false, multiUser);
        rm = std::make_unique<TFVDDiskRecordManager>(&pm, tableID, RecordPageIndexFactory(pm));
        rm->Init(layout);
        rm->LoadMetadata(saved.metadata.data());
        rm->LoadMostUpdated(saved.counters, 0);
    }
    // Saves the table's metadata and counters and closes the file.
    Saved Close() {
        Saved saved;
        rm->SaveMetadata(saved.metadata);
        rm->SaveMostUpdated(saved.counters, 0);
        pm.CloseDatabase();
        return saved;
    }

    TFVDDiskPageManager pm;
    std::unique_ptr<TFVDDiskRecordManager> rm;  // goes before the page manager
    bool repairNeeded = false;
};

}  // namespace fvd::test
