// How long the engine insists on a byte-range lock before giving up: by default 4500
// attempts with a 20 ms sleep after each failure (90 s). Tests shorten it; the lock
// function itself must be safe to call again after a failure.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace fvd {

struct LockRetryPolicy {
    int Attempts = 4500;
    int SleepMS = 20;

    static LockRetryPolicy TableListChange() { return {200, 20}; }

    // Calls tryLock until it answers true or the attempts are used up.
    bool Run(const std::function<bool()>& tryLock) const {
        for (int i = 0; i < Attempts; ++i) {
            if (tryLock()) return true;
            if (SleepMS > 0) std::this_thread::sleep_for(std::chrono::milliseconds(SleepMS));
        }
        return false;
    }
};

}  // namespace fvd
