// The database component bound to one dossier file. Open makes a handle on the file (through
// the engine's database opener) and Close closes every dataset that holds it first. Component
// checks raise EDatabaseError prefixed with the component's name ("dbCible: ..."); a failed
// Open leaves the database closed and the session lock released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/components/DatasetBackend.h"

namespace fvd {

class TFVDDataSet;
class TFVDSession;

class TFVDDatabase {
public:
    static constexpr const char* CurrentVersion = "7.90 ";

    explicit TFVDDatabase(std::string componentName = std::string());
    ~TFVDDatabase();
    TFVDDatabase(const TFVDDatabase&) = delete;
    TFVDDatabase& operator=(const TFVDDatabase&) = delete;

    const std::string& Name() const { return FName; }

    void Open();
    void Close();
    bool Connected() const { return FHandle != nullptr; }
    void SetConnected(bool connected) { connected ? Open() : Close(); }

    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& name);  // refused while open; unique in the session
    const std::string& DatabaseFileName() const { return FDatabaseFileName; }
    // A different name closes the database first; the same name changes nothing.
    void SetDatabaseFileName(const std::string& fileName);
    const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& name);
    TFVDSession* Session() const { return FSession; }

    // Settings (see DatasetOpenParams); change them while closed.
    bool KeepConnection = true;
    bool Temporary = false;
    bool HandleShared = false;
    bool ReadOnly = false;
    bool Exclusive = false;
    bool MultiUser = false;
    bool SilentMode = false;
    bool NoRequestAutoRepair = false;
    bool DisableTempFiles = false;
    bool PrivateBuild = false;   // see DatasetOpenParams: for a file being built, nobody else's
    int32_t MaxConnections = 500;
    int32_t PageSize = 4096;
    int32_t PageCountInExtent = 8;
    std::string Password;  // never logged or shown

    int RefCount() const { return FRefCount; }
    DatasetDatabaseHandle* Handle() const { return FHandle.get(); }
    const std::vector<TFVDDataSet*>& DataSets() const { return FDataSets; }

    // "Cannot perform this operation on a closed database" when closed.
    void FlushBuffers();
    bool TableExists(const std::string& tableName);  // opens the database when needed
    // Opens and closes again when it was closed; errors leave the list empty.
    void GetTablesList(std::vector<std::string>& list);

    bool InTransaction() const { return FInTransaction; }
    void StartTransaction();
    void Commit(bool forceFlush = false);
    void Rollback();

    // The engine's opener by default; tests and in-memory setups may give their own.
    static void SetOpener(DatasetDatabaseOpener opener);
    static void ResetOpener();

    // Used by datasets holding this database.
    void AcquireBy(TFVDDataSet* dataSet);
    void ReleaseBy(TFVDDataSet* dataSet);

private:
    [[noreturn]] void DatabaseError(const std::string& text) const;
    void CheckInactive() const;
    TFVDSession& BindSession();

    std::string FName;
    std::string FDatabaseName;
    std::string FDatabaseFileName;
    std::string FSessionName = "Default";
    TFVDSession* FSession = nullptr;
    std::shared_ptr<DatasetDatabaseHandle> FHandle;  // shared with components that took it over
    bool FHandleAcquired = false;
    int FRefCount = 0;
    bool FInTransaction = false;
    bool FClosing = false;
    std::vector<TFVDDataSet*> FDataSets;
};

}  // namespace fvd
