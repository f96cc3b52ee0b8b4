// The dossier files this process builds in the engine's private mode (DiskPageManager.h):
// files nobody else opens and that are thrown away when their build fails. A disk database
// opened on a marked file is exclusive, written back from memory and synced once at its
// flush or close; every other file commits each post. Process-wide like the list of open
// dossier files, under its own lock.
#pragma once

#include <string>

namespace fvd {

class PrivateBuilds {
public:
    static void Mark(const std::string& fileName);
    static void Unmark(const std::string& fileName);
    // Marked, and private builds not turned off.
    static bool IsPrivate(const std::string& fileName);
    // Off: marked files commit each post too (to compare the two ways of writing, or to
    // measure them). On by default.
    static void SetEnabled(bool on);
};

}  // namespace fvd
