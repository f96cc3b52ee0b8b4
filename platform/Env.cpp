/*
 * Keeps the Env in force in one atomic pointer: Default() reads it or falls back to SystemEnv(),
 * and each ScopedEnv swaps itself in and restores the one before, so nested scopes must end in
 * reverse order.
 */
#include "platform/Env.h"

#include "platform/SystemEnv.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace fvd::platform {

namespace {
std::atomic<Env*> gInstalled{nullptr};
}  // namespace

Env& Env::Default() {
    Env* env = gInstalled.load(std::memory_order_acquire);
    return env ? *env : SystemEnv();
}

ScopedEnv::ScopedEnv(Env& env) : FPrevious(gInstalled.exchange(&env, std::memory_order_acq_rel)) {}

ScopedEnv::~ScopedEnv() { gInstalled.store(FPrevious, std::memory_order_release); }

int64_t Env::NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Env::SleepMicros(int64_t micros) { std::this_thread::sleep_for(std::chrono::microseconds(micros)); }

}  // namespace fvd::platform
