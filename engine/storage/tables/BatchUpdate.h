// A batch of changes to one table (stored table data, a cursor or a SQL view: anything with
// BeginBatchUpdate, EndBatchUpdate and CancelBatchUpdate) held for the length of a scope:
// begun on construction when active, ended by Commit(); on any other way out, including a
// failing Commit(), it is cancelled. A failing cancel is swallowed: the failure leaving the
// scope is the one reported.
#pragma once

namespace fvd {

template <typename Table>
class BatchUpdate {
public:
    explicit BatchUpdate(Table& table, bool active = true) : LTable(table), FActive(active) {
        if (FActive) LTable.BeginBatchUpdate();
    }
    ~BatchUpdate() {
        if (!FActive) return;
        try {
            LTable.CancelBatchUpdate();
        } catch (...) {
        }
    }
    BatchUpdate(const BatchUpdate&) = delete;
    BatchUpdate& operator=(const BatchUpdate&) = delete;

    void Commit() {
        if (!FActive) return;
        LTable.EndBatchUpdate();
        FActive = false;
    }

private:
    Table& LTable;
    bool FActive;
};

}  // namespace fvd
