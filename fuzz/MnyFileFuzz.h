// The Money file fuzz target, shared by the libFuzzer build and the plain corpus driver.
#pragma once

#include <cstddef>
#include <cstdint>

// The password the target tries after none; the driver enciphers a seed for it.
inline constexpr const char* kFuzzPassword = "Fintrove2005";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
