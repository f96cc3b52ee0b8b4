/*
 * Keeps the marked file names in one process-wide set, created on first use and guarded by its
 * mutex. Each call holds the lock for its whole read or write.
 */
#include "engine/access/components/PrivateBuilds.h"

#include <mutex>
#include <set>

namespace fvd {

namespace {

struct Marks {
    std::mutex lock;
    std::set<std::string> files;
    bool enabled = true;
};

Marks& TheMarks() {
    static Marks marks;
    return marks;
}

}  // namespace

void PrivateBuilds::Mark(const std::string& fileName) {
    Marks& m = TheMarks();
    std::lock_guard guard(m.lock);
    m.files.insert(fileName);
}

void PrivateBuilds::Unmark(const std::string& fileName) {
    Marks& m = TheMarks();
    std::lock_guard guard(m.lock);
    m.files.erase(fileName);
}

bool PrivateBuilds::IsPrivate(const std::string& fileName) {
    Marks& m = TheMarks();
    std::lock_guard guard(m.lock);
    // Names match exactly as given, with no case folding or path normalising.
    return m.enabled && m.files.count(fileName) > 0;
}

void PrivateBuilds::SetEnabled(bool on) {
    Marks& m = TheMarks();
    std::lock_guard guard(m.lock);
    m.enabled = on;
}

}  // namespace fvd
