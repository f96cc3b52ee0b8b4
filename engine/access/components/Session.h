// Sessions group database components by name. The process holds a list of sessions and one
// process-wide lock that every session and database operation takes; the session named
// "Default" exists from the start and is the one an empty session name means. Names compare
// without regard to case.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fvd {

class TFVDDatabase;

class TFVDSession {
public:
    explicit TFVDSession(std::string componentName = std::string());
    ~TFVDSession();
    TFVDSession(const TFVDSession&) = delete;
    TFVDSession& operator=(const TFVDSession&) = delete;

    const std::string& SessionName() const { return FSessionName; }
    // Refused while active, while AutoSessionName is on, and for a name already in use.
    void SetSessionName(const std::string& name);
    bool KeepConnections() const { return FKeepConnections; }
    void SetKeepConnections(bool keep) { FKeepConnections = keep; }
    bool AutoSessionName() const { return FAutoSessionName; }
    void SetAutoSessionName(bool automatic);
    bool Active() const { return FActive; }
    void SetActive(bool active);

    const std::vector<TFVDDatabase*>& Databases() const { return FDatabases; }
    // The database component of that name (without regard to case), or nullptr.
    TFVDDatabase* FindDatabase(const std::string& databaseName) const;
    // The component a dataset uses: an existing one of that name, else a new temporary one
    // owned by the session (opened by the caller).
    TFVDDatabase& OpenDatabaseFor(const std::string& databaseName);
    // Closes every database component of the session and frees its temporary ones.
    void Close();

    // Process-wide: the default session, lookup by name ("" = default; code 20002 when
    // unknown), and the one lock of the session list.
    static TFVDSession& Default();
    static TFVDSession& Named(const std::string& sessionName);
    static TFVDSession* Find(const std::string& sessionName);
    static std::recursive_mutex& Lock();

private:
    friend class TFVDDatabase;
    struct DefaultTag {};
    explicit TFVDSession(DefaultTag);
    void Register();
    void AddDatabase(TFVDDatabase* database);
    void RemoveDatabase(TFVDDatabase* database);

    std::string FComponentName;
    std::string FSessionName;
    bool FKeepConnections = true;
    bool FAutoSessionName = false;
    bool FActive = false;
    int FAutoNumber = 0;
    std::vector<TFVDDatabase*> FDatabases;
    std::vector<std::unique_ptr<TFVDDatabase>> FTemporaries;
};

}  // namespace fvd
