/*
 * Carries out one row insert, update or delete on a disk table in a fixed order while holding the
 * writer's own lock. Run snapshots the record manager's counters and, unless the caller defers,
 * opens a session change set whose restore step reloads that snapshot. It then runs the step
 * lambda and commits, or rolls back when a step answers false. Update and delete first read the
 * stored record through ReadStored, so the old keys and BLOBs are removed using the values
 * actually on disk.
 */
#include "engine/storage/tables/TableRowWriter.h"

#include <optional>
#include <vector>

#include "engine/storage/file/SessionChanges.h"

namespace fvd {

template <typename Work>
bool TableRowWriter::Run(int32_t SessionID, bool deferred, Work&& work) {
    std::lock_guard lock(FCSect);
    uint8_t counters[8];
    // The snapshot is taken before any step runs, so a rollback restores the counters as they were
    // before this row.
    LRecordManager.SaveMostUpdated(counters, 0);
    // A deferred change is committed or cancelled by the caller's batch, not here.
    std::optional<SessionChanges> changes;
    // The lambda reloads the saved counters; it is handed to the change set as its restore step,
    // so the record count comes back together with the pages.
    if (!deferred) changes.emplace(LPageManager, SessionID, [&] { LRecordManager.LoadMostUpdated(counters, 0); });
    // Only a false answer reaches Rollback here; an exception raised by a step leaves Run without
    // reaching Commit.
    if (!work()) {
        if (changes) changes->Rollback();
        return false;
    }
    if (changes) changes->Commit();
    return true;
}

bool TableRowWriter::ReadStored(int32_t SessionID, const TFVDPageItemID& RecordID, std::vector<uint8_t>& Stored) {
    // One zero-filled in-memory record; grmCurrent reads exactly the record named by RecordID into
    // it.
    Stored.assign(size_t(LRecordManager.MemoryRecordSize()), 0);
    TFVDNavigationInfo nav;
    nav.GetRecordMode = grmCurrent;
    nav.RecordID = RecordID;
    nav.RecordBuffer = Stored.data();
    LRecordManager.GetRecordBuffer(SessionID, nav);
    // Any other result (the record is deleted or missing) makes the calling update or delete
    // answer false before anything is written.
    return nav.GetRecordResult == grrOK;
}

bool TableRowWriter::InsertRecord(int32_t SessionID, uint8_t* memoryRecord, TFVDPageItemID& RecordID, bool deferred) {
    return Run(SessionID, deferred, [&] {
        // BLOBs go first so their references are already in the record that AddRecord stores.
        LParts.WriteBlobs(SessionID, memoryRecord);
        if (!LRecordManager.AddRecord(SessionID, memoryRecord, RecordID)) return false;
        // Keys come after AddRecord because they need the RecordID it fills.
        LParts.InsertKeys(SessionID, memoryRecord, RecordID);
        LParts.WriteCounters(SessionID);
        return true;
    });
}

bool TableRowWriter::UpdateRecord(int32_t SessionID, uint8_t* memoryRecord, const TFVDPageItemID& RecordID,
                                  bool deferred) {
    return Run(SessionID, deferred, [&] {
        std::vector<uint8_t> stored;
        if (!ReadStored(SessionID, RecordID, stored)) return false;
        // Old keys are taken from the stored record, not from memoryRecord, which already holds
        // the new values.
        LParts.BeforeUpdateKeys(SessionID, stored.data(), RecordID);
        LParts.WriteBlobs(SessionID, memoryRecord);
        if (!LRecordManager.UpdateRecord(SessionID, memoryRecord, RecordID)) return false;
        LParts.AfterUpdateKeys(SessionID, memoryRecord, RecordID);
        LParts.WriteCounters(SessionID);
        return true;
    });
}

bool TableRowWriter::DeleteRecord(int32_t SessionID, const TFVDPageItemID& RecordID, bool deferred) {
    return Run(SessionID, deferred, [&] {
        std::vector<uint8_t> stored;
        if (!ReadStored(SessionID, RecordID, stored)) return false;
        // BLOBs and keys are removed using the stored values before the record itself is deleted.
        LParts.DeleteBlobs(SessionID, stored.data());
        LParts.DeleteKeys(SessionID, stored.data(), RecordID);
        if (!LRecordManager.DeleteRecord(SessionID, RecordID)) return false;
        LParts.WriteCounters(SessionID);
        return true;
    });
}

}  // namespace fvd
