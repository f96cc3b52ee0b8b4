// The table locks a changing statement holds while it runs: ltRW, retried a bounded number
// of times with a pause (the caller's error code when it never comes), then ltXIRW tried
// once. Both are released when the holder ends. Inside a transaction no lock is taken.
#pragma once

#include "engine/access/sql/SqlCommand.h"

namespace fvd {

class TFVDSQLTableLock {
public:
    // randomPause: pauses drawn from LockPauseMs/2 to LockPauseMs - 1 instead of a fixed one.
    TFVDSQLTableLock(TFVDSQLContext& context, TFVDSQLTable& table, int failCode, bool randomPause = false);
    ~TFVDSQLTableLock();
    TFVDSQLTableLock(const TFVDSQLTableLock&) = delete;
    TFVDSQLTableLock& operator=(const TFVDSQLTableLock&) = delete;

private:
    TFVDSQLDatabase& FDatabase;
    TFVDSQLTable& FTable;
    bool FRW = false, FXIRW = false;
};

}  // namespace fvd
