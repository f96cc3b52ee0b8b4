// What the about box says about memory: the total physical memory and the share in use,
// read from the kernel's meminfo text. Missing figures give zeros.
#pragma once

#include <QString>

#include <cstdint>

namespace fvd {

struct MemoryStatus {
    uint64_t totalKb = 0;
    int loadPercent = 0;  // 0 to 100
};

// Parses the text of /proc/meminfo ("MemTotal:", "MemAvailable:" in kB).
MemoryStatus ParseMeminfo(const QString& text);
MemoryStatus ReadMemoryStatus();

}  // namespace fvd
