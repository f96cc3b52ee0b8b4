// The private folder (mode 0700) of one run in the temporary directory (TMPDIR, else /tmp):
// every temporary file the run makes lives in it (the converter's log and its copy, the
// exported database), and it goes, with all it holds, when the object does. Its name carries
// the owning process id, so that a later run can sweep the folders of runs that died.
#pragma once

#include <functional>
#include <string>

namespace fvd {

class RepertoireTravail {
public:
    // Sweeps the folders of dead runs, then creates this run's; beforeCreate hears its path
    // first (a watcher that must know it before it exists). Throws std::system_error.
    explicit RepertoireTravail(const std::function<void(const std::string&)>& beforeCreate = {});
    ~RepertoireTravail();
    RepertoireTravail(const RepertoireTravail&) = delete;
    RepertoireTravail& operator=(const RepertoireTravail&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    void Remove();   // idempotent

    // The temporary directory the run folders go in.
    static std::string RepertoireTemporaire();
    // Removes the run folders in `directory` whose owning process has ended; returns how many.
    static int BalaieRepertoiresMorts(const std::string& directory);

private:
    std::string FPath;
};

}  // namespace fvd
