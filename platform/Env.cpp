#include "platform/Env.h"

#include "platform/SystemEnv.h"

#include <atomic>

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

}  // namespace fvd::platform
