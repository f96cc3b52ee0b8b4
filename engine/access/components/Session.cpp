/*
 * Keeps a process-wide registry of sessions and the databases that belong to them. Every session
 * registers itself in one static list, guarded by one recursive lock, and removes itself in its
 * destructor. The default session is created lazily and registers first. An automatic name takes
 * the lowest free slot in a table of used numbers. Each session tracks the database components
 * added to it, and owns the temporary ones it creates in OpenDatabaseFor; Close and the destructor
 * free those temporaries, while RemoveDatabase lets go of one destroyed elsewhere.
 */
#include "engine/access/components/Session.h"

#include <algorithm>

#include "engine/access/components/Database.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

struct SessionList {
    std::vector<TFVDSession*> items;
    // Slot n stands for automatic number n + 1.
    std::vector<bool> usedNumbers;  // automatic session numbers in use
};

SessionList& List() {
    // A function-local static, created on first use.
    static SessionList list;
    return list;
}

}  // namespace

std::recursive_mutex& TFVDSession::Lock() {
    // Recursive because locked calls nest, for example SetActive calling Default().SetActive, or
    // Close reaching RemoveDatabase.
    static std::recursive_mutex lock;
    return lock;
}

TFVDSession& TFVDSession::Default() {
    static TFVDSession session{DefaultTag{}};
    return session;
}

// The default session is made before any other, so it is the first of the list.
TFVDSession::TFVDSession(DefaultTag) : FComponentName("Session"), FSessionName("Default") { Register(); }

TFVDSession::TFVDSession(std::string componentName) : FComponentName(std::move(componentName)) {
    // Forces the default session into existence first, so it stays at the head of the list.
    Default();
    Register();
}

void TFVDSession::Register() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    List().items.push_back(this);
}

TFVDSession::~TFVDSession() {
    try {
        Close();
    } catch (...) {
    }
    // Temporaries a failing Close left behind are freed while the session is still whole.
    std::vector<std::unique_ptr<TFVDDatabase>> temporaries;
    temporaries.swap(FTemporaries);
    for (auto& db : temporaries) db.reset();
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& items = List().items;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
    // Frees the automatic number so a later session can reuse it.
    if (FAutoNumber > 0 && size_t(FAutoNumber) <= List().usedNumbers.size())
        List().usedNumbers[size_t(FAutoNumber - 1)] = false;
}

TFVDSession* TFVDSession::Find(const std::string& sessionName) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // An empty name always means the default session.
    if (sessionName.empty()) return &Default();
    Default();  // the default session is listed before any lookup
    for (TFVDSession* s : List().items)
        if (SameName(s->FSessionName, sessionName)) return s;
    return nullptr;
}

TFVDSession& TFVDSession::Named(const std::string& sessionName) {
    if (TFVDSession* s = Find(sessionName)) return *s;
    throw EFVDException(native::InvalidSessionName, sessionName);
}

void TFVDSession::SetSessionName(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (FAutoSessionName)
        throw EDatabaseError(FComponentName, "Cannot modify SessionName while AutoSessionName is enabled");
    if (FActive) throw EDatabaseError(FComponentName, "Cannot perform this operation on an active session");
    for (TFVDSession* s : List().items)
        if (s != this && SameName(s->FSessionName, name))
            throw EDatabaseError::Format(FComponentName, "Duplicate session name '%s'", name);
    FSessionName = name;
}

void TFVDSession::SetAutoSessionName(bool automatic) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (automatic == FAutoSessionName) return;
    if (FActive) throw EDatabaseError(FComponentName, "Cannot perform this operation on an active session");
    FAutoSessionName = automatic;
    // Turning it off keeps the current name and number.
    if (!automatic) return;
    // The name is the component's name, "_" and the lowest free session number plus one.
    auto& used = List().usedNumbers;
    size_t n = 0;
    while (n < used.size() && used[n]) ++n;
    // Grows the table only when every number is taken. For example, with numbers 1 and 3 in use,
    // slot 1 is free, so the number is 2 and the name becomes Comp_2 for component Comp.
    if (n == used.size()) used.push_back(false);
    used[n] = true;
    FAutoNumber = int(n) + 1;
    FSessionName = FComponentName + "_" + std::to_string(FAutoNumber);
}

void TFVDSession::SetActive(bool active) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (active == FActive) return;
    if (active) {
        if (FSessionName.empty()) throw EDatabaseError(FComponentName, "Session name missing");
        FActive = true;
        // Activating any other session also activates the default one.
        if (this != &Default()) Default().SetActive(true);
    } else {
        Close();
    }
}

TFVDDatabase* TFVDSession::FindDatabase(const std::string& databaseName) const {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // An open component wins over a closed one of the same name.
    TFVDDatabase* found = nullptr;
    for (TFVDDatabase* db : FDatabases)
        if (SameName(db->DatabaseName(), databaseName) && (!found || (db->Connected() && !found->Connected())))
            found = db;
    return found;
}

TFVDDatabase& TFVDSession::OpenDatabaseFor(const std::string& databaseName) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (TFVDDatabase* db = FindDatabase(databaseName)) return *db;
    auto db = std::make_unique<TFVDDatabase>();
    db->Temporary = true;
    db->SilentMode = true;
    db->KeepConnection = FKeepConnections;
    // An empty session name falls back to the default session's name.
    db->SetSessionName(FSessionName.empty() ? "Default" : FSessionName);
    db->SetDatabaseName(databaseName);
    FTemporaries.push_back(std::move(db));
    return *FTemporaries.back();
}

void TFVDSession::Close() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Loops over a copy, so the loop stays valid if closing a database changes FDatabases.
    std::vector<TFVDDatabase*> databases = FDatabases;
    for (TFVDDatabase* db : databases) db->Close();
    std::vector<std::unique_ptr<TFVDDatabase>> temporaries;
    // The temporaries are moved out before they are freed, so RemoveDatabase no longer finds them
    // in FTemporaries.
    temporaries.swap(FTemporaries);
    for (auto& db : temporaries) db.reset();  // in the order they were made
    FActive = false;
}

void TFVDSession::AddDatabase(TFVDDatabase* database) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    FDatabases.push_back(database);
}

void TFVDSession::RemoveDatabase(TFVDDatabase* database) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    FDatabases.erase(std::remove(FDatabases.begin(), FDatabases.end(), database), FDatabases.end());
    // Close takes the temporaries out before freeing them; one destroyed any other way is let
    // go of here, not freed a second time.
    for (auto& temporary : FTemporaries)
        if (temporary.get() == database) (void)temporary.release();
    FTemporaries.erase(std::remove(FTemporaries.begin(), FTemporaries.end(), nullptr), FTemporaries.end());
}

}  // namespace fvd
