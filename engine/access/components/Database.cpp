/*
 * Keeps a named database component's connection. The component registers with a session and checks
 * that its database name is unique among that session's components unless both share handles. It
 * opens a handle through a replaceable opener function, or reuses the handle of a HandleShared
 * component with the same name. Datasets register through AcquireBy and ReleaseBy, and the last
 * release closes the connection unless KeepConnection is set. Name checks, opening, closing and
 * dataset registration all run under the sessions' recursive lock.
 */
#include "engine/access/components/Database.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "engine/access/components/DatabaseOpener.h"
#include "engine/access/components/Dataset.h"
#include "engine/access/components/Session.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"
#include "platform/Paths.h"

namespace fvd {

namespace {

// A function-local static holding the opener every component uses. It starts as OpenEngineDatabase
// until SetOpener replaces it, and ResetOpener restores that default.
DatasetDatabaseOpener& Opener() {
    static DatasetDatabaseOpener opener = OpenEngineDatabase;
    return opener;
}

}  // namespace

void TFVDDatabase::SetOpener(DatasetDatabaseOpener opener) { Opener() = std::move(opener); }
void TFVDDatabase::ResetOpener() { Opener() = OpenEngineDatabase; }

TFVDDatabase::TFVDDatabase(std::string componentName) : FName(std::move(componentName)) {
    // A new component belongs to the default session until a session name moves it elsewhere.
    FSession = &TFVDSession::Default();
    FSession->AddDatabase(this);
}

TFVDDatabase::~TFVDDatabase() {
    try {
        Close();
    } catch (...) {
    }
    if (FSession) FSession->RemoveDatabase(this);
}

void TFVDDatabase::DatabaseError(const std::string& text) const { throw EDatabaseError(FName, text); }

void TFVDDatabase::CheckInactive() const {
    if (Connected()) DatabaseError("Cannot perform this operation on an open database");
}

TFVDSession& TFVDDatabase::BindSession() {
    // Moves this component's registration to the session named by FSessionName when that differs
    // from the current one; otherwise nothing changes.
    TFVDSession& session = TFVDSession::Named(FSessionName);
    if (&session != FSession) {
        if (FSession) FSession->RemoveDatabase(this);
        FSession = &session;
        FSession->AddDatabase(this);
    }
    return session;
}

void TFVDDatabase::SetSessionName(const std::string& name) {
    CheckInactive();
    FSessionName = name;
    // Only a session that already exists is joined here; for any other name the move waits until
    // BindSession runs at open time.
    if (TFVDSession* s = TFVDSession::Find(name)) {
        if (s != FSession) {
            if (FSession) FSession->RemoveDatabase(this);
            FSession = s;
            FSession->AddDatabase(this);
        }
    }
}

void TFVDDatabase::SetDatabaseName(const std::string& name) {
    if (name == FDatabaseName) return;
    CheckInactive();
    std::lock_guard<std::recursive_mutex> lock(TFVDSession::Lock());
    // An empty name skips the check. Two components may share a name only when both have
    // HandleShared set.
    if (FSession && !name.empty())
        for (TFVDDatabase* other : FSession->Databases())
            if (other != this && SameName(other->FDatabaseName, name) && !(HandleShared && other->HandleShared))
                throw EDatabaseError::Format(FName, "Duplicate database name '%s'", name);
    FDatabaseName = name;
}

void TFVDDatabase::SetDatabaseFileName(const std::string& fileName) {
    if (fileName == FDatabaseFileName) return;
    // A new file name takes effect only after closing, so an open handle never refers to a file
    // other than the one named.
    Close();
    FDatabaseFileName = fileName;
}

void TFVDDatabase::Open() {
    if (FHandle) return;
    if (FDatabaseName.empty() && !Temporary) DatabaseError("Database name missing");
    std::lock_guard<std::recursive_mutex> lock(TFVDSession::Lock());
    TFVDSession& session = BindSession();
    // The name is checked again because BindSession may have just moved this component into a
    // session with different members.
    for (TFVDDatabase* other : session.Databases())
        if (other != this && !FDatabaseName.empty() && SameName(other->FDatabaseName, FDatabaseName) &&
            !(HandleShared && other->HandleShared))
            throw EDatabaseError::Format(FName, "Duplicate database name '%s'", FDatabaseName);
    session.SetActive(true);

    if (HandleShared) {
        for (TFVDDatabase* other : session.Databases())
            if (other != this && other->FHandle && other->HandleShared &&
                SameName(other->FDatabaseName, FDatabaseName)) {
                // The handle is shared with the other component instead of opening the file a
                // second time; FHandleAcquired records that this component did not open it.
                FHandle = other->FHandle;
                FHandleAcquired = true;
                return;
            }
    }

    if (!Temporary) {
        std::error_code ec;
        // The error_code form makes a failed file check report "does not exist" instead of
        // throwing a filesystem exception.
        if (FDatabaseFileName.empty() || !std::filesystem::is_regular_file(platform::PathFromUtf8(FDatabaseFileName), ec))
            throw EDatabaseError::Format(FName, "Database file '%s' does not exist", FDatabaseFileName);
    }
    DatasetOpenParams params;
    params.DatabaseName = FDatabaseName;
    params.DatabaseFileName = FDatabaseFileName;
    params.Password = Password;
    params.PageSize = PageSize;
    params.PageCountInExtent = PageCountInExtent;
    params.MaxConnections = MaxConnections;
    params.ReadOnly = ReadOnly;
    params.Exclusive = Exclusive;
    params.MultiUser = MultiUser;
    params.Temporary = Temporary;
    params.PrivateBuild = PrivateBuild;
    // Only multi-user opens are given the session's name.
    if (MultiUser) params.SessionName = session.SessionName();
    std::unique_ptr<DatasetDatabaseHandle> handle = Opener()(params);
    if (!handle) DatabaseError("Database open error");
    // A handle that opened read-only forces ReadOnly on, even when the component asked for write
    // access.
    ReadOnly = ReadOnly || handle->ReadOnly();
    FHandle = std::move(handle);
    FHandleAcquired = false;
}

void TFVDDatabase::Close() {
    if (!FHandle) return;
    std::lock_guard<std::recursive_mutex> lock(TFVDSession::Lock());
    // FClosing stops ReleaseBy, which datasets call while closing, from starting a nested Close.
    FClosing = true;
    // Queries first (each may release others' reasons), then the other datasets from the last.
    for (;;) {
        // The search restarts each time because closing one query can remove other entries from
        // FDataSets.
        auto q = std::find_if(FDataSets.begin(), FDataSets.end(), [](TFVDDataSet* d) { return d->IsQuery(); });
        if (q == FDataSets.end()) break;
        TFVDDataSet* query = *q;
        query->DatabaseClosing();
        // Erasing by value removes nothing when the dataset already took itself off the list
        // through ReleaseBy.
        FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), query), FDataSets.end());
    }
    while (!FDataSets.empty()) {
        TFVDDataSet* d = FDataSets.back();
        d->DatabaseClosing();
        FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), d), FDataSets.end());
    }
    FClosing = false;
    FHandle.reset();  // the last component sharing the handle disconnects it
    FHandleAcquired = false;
    FInTransaction = false;
    // Every dataset has been told to close, so the count starts again from zero for the next open.
    FRefCount = 0;
}

void TFVDDatabase::AcquireBy(TFVDDataSet* dataSet) {
    std::lock_guard<std::recursive_mutex> lock(TFVDSession::Lock());
    ++FRefCount;
    FDataSets.push_back(dataSet);
}

void TFVDDatabase::ReleaseBy(TFVDDataSet* dataSet) {
    std::lock_guard<std::recursive_mutex> lock(TFVDSession::Lock());
    auto it = std::find(FDataSets.begin(), FDataSets.end(), dataSet);
    if (it == FDataSets.end()) return;
    FDataSets.erase(it);
    // A dataset that is not registered is ignored. For example, after two AcquireBy calls the
    // count is 2; the first ReleaseBy leaves 1, and the second reaches 0 and closes the database
    // unless KeepConnection is set.
    if (FRefCount > 0) --FRefCount;
    if (FRefCount == 0 && !KeepConnection && !FClosing) Close();
}

void TFVDDatabase::FlushBuffers() {
    if (FDatabaseName.empty()) DatabaseError("Database name missing");
    BindSession();
    if (!FHandle) DatabaseError("Cannot perform this operation on a closed database");
    FHandle->FlushBuffers();
}

// Opens the database when it is closed and leaves it open afterwards.
bool TFVDDatabase::TableExists(const std::string& tableName) {
    Open();
    return FHandle->TableExists(tableName);
}

void TFVDDatabase::GetTablesList(std::vector<std::string>& list) {
    list.clear();
    bool wasOpen = Connected();
    // Any failure while opening or listing yields an empty list instead of an exception.
    try {
        Open();
        list = FHandle->TableNames();
    } catch (...) {
        list.clear();
    }
    // A database opened only to list its tables is closed again, while one that was already open
    // stays open.
    if (!wasOpen) {
        try {
            Close();
        } catch (...) {
        }
    }
}

void TFVDDatabase::StartTransaction() {
    if (!FHandle) DatabaseError("Cannot perform this operation on a closed database");
    // Nested transactions are refused.
    if (FInTransaction) throw EDatabaseError("", "Database is already within a transaction");
    FHandle->StartTransaction();
    FInTransaction = true;
}

void TFVDDatabase::Commit(bool forceFlush) {
    if (!FHandle || !FInTransaction) throw EFVDException(native::DatabaseNotWithinTransaction);
    FHandle->Commit(forceFlush);
    // The flag is cleared only after the handle commits, so a commit that throws leaves the
    // component in its transaction.
    FInTransaction = false;
}

void TFVDDatabase::Rollback() {
    if (!FHandle || !FInTransaction) throw EFVDException(native::DatabaseNotWithinTransaction);
    FHandle->Rollback();
    FInTransaction = false;
}

}  // namespace fvd
