/*
 * Reads /proc/meminfo and turns its MemTotal and MemAvailable lines into a total in kB and a
 * percentage in use.
 */
#include "app/SystemMemory.h"

#include <QFile>
#include <QStringList>

namespace fvd {

MemoryStatus ParseMeminfo(const QString& text) {
    uint64_t total = 0, available = 0;
    bool haveAvailable = false;
    for (const QString& line : text.split(u'\n')) {
        // simplified() collapses the padding, so "MemTotal:   8000 kB" splits into three words.
        const QStringList parts = line.simplified().split(u' ');
        if (parts.size() < 2) continue;
        if (parts[0] == u"MemTotal:") total = parts[1].toULongLong();
        if (parts[0] == u"MemAvailable:") {
            available = parts[1].toULongLong();
            haveAvailable = true;
        }
    }
    MemoryStatus status;
    status.totalKb = total;
    // A load is set only with a positive total and an available figure not above it. Total 8000
    // with 2000 available gives 75.
    if (total > 0 && haveAvailable && available <= total)
        status.loadPercent = int((total - available) * 100 / total);
    return status;
}

MemoryStatus ReadMemoryStatus() {
    QFile file(QStringLiteral("/proc/meminfo"));
    // An unreadable file gives all zeros.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return ParseMeminfo(QString::fromLatin1(file.readAll()));
}

}  // namespace fvd
