/*
 * Takes the table locks a writing statement holds while this object lives. The constructor asks
 * for ltRW up to LockAttempts times, pausing between tries but not after the last. It throws
 * failCode if the lock never comes, then asks once for ltXIRW. The destructor releases whichever
 * of the two was granted.
 */
#include "engine/access/sql/SqlTableLock.h"

#include "engine/storage/base/FVDException.h"

#include <chrono>
#include <random>
#include <thread>

namespace fvd {

TFVDSQLTableLock::TFVDSQLTableLock(TFVDSQLContext& context, TFVDSQLTable& table, int failCode, bool randomPause)
    : FDatabase(*context.Database), FTable(table) {
    if (FDatabase.InTransaction()) return;
    std::mt19937 generator{std::random_device{}()};
    for (int attempt = 0; attempt < context.LockAttempts && !FRW; ++attempt) {
        FRW = FDatabase.LockTable(FTable, ltRW);
        if (FRW || attempt + 1 == context.LockAttempts || context.LockPauseMs <= 0) continue;
        int pause = context.LockPauseMs;
        // E.g. LockPauseMs 100 gives 50 plus 0 to 49, so 50 to 99 ms; LockPauseMs 1 gives a
        // modulus of 1 and no pause.
        if (randomPause) pause = pause / 2 + int(generator() % unsigned(pause - pause / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    if (!FRW) throw EFVDException(failCode, native::TableIsLocked);
    FXIRW = FDatabase.LockTable(FTable, ltXIRW);
}

TFVDSQLTableLock::~TFVDSQLTableLock() {
    if (FXIRW) FDatabase.UnlockTable(FTable, ltXIRW);
    if (FRW) FDatabase.UnlockTable(FTable, ltRW);
}

}  // namespace fvd
