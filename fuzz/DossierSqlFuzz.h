// The writing-statement fuzz target, shared by the libFuzzer build and the plain driver.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
