/*
 * Keeps one open database per dossier file for the whole process and hands out handles that share
 * it. A static registry maps each upper-cased file name to a weak pointer, so two handles on
 * "dos.fvd" and "DOS.FVD" get the same TFVDDiskDatabaseData. When the last owner lets go, a custom
 * deleter closes and frees it. The handle methods forward to that shared data, and cursors are
 * wrapped in a FVDTableCursor.
 */
#include "engine/access/components/DatabaseDisk.h"

#include <cctype>
#include <map>
#include <mutex>

#include "engine/access/components/QueryStatement.h"
#include "engine/access/cursors/FVDTableCursor.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Open dossier files of the process, by upper-case file name.
struct DiskRegistry {
    // Held for the whole lookup-and-open, so two threads asking for the same file cannot both
    // build a database; opens of different files also wait on each other.
    std::mutex lock;
    // Weak pointers keep the registry from holding a file open: the entry expires with the last
    // handle.
    std::map<std::string, std::weak_ptr<TFVDDiskDatabaseData>> open;
};

DiskRegistry& Registry() {
    static DiskRegistry registry;
    return registry;
}

std::string Upper(std::string s) {
    // The unsigned char cast keeps toupper defined for bytes above 127.
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::shared_ptr<TFVDDiskDatabaseData> OpenShared(const DatasetOpenParams& params) {
    DiskRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    std::string key = Upper(params.DatabaseFileName);
    // An existing database is returned whatever the new params say; password and PrivateBuild only
    // matter to the first opener.
    if (auto existing = reg.open[key].lock()) return existing;
    std::shared_ptr<TFVDDiskDatabaseData> data(new TFVDDiskDatabaseData(TFVDCollatingKeyComparer::Instance()),
                                               [](TFVDDiskDatabaseData* d) {
                                                   // Deleters must not throw, so a failing close is
                                                   // swallowed and the object is still deleted.
                                                   try {
                                                       if (d->IsOpened()) d->CloseDatabase();
                                                   } catch (...) {
                                                   }
                                                   delete d;
                                               });
    data->SetPrivateBuild(params.PrivateBuild);
    data->OpenDatabase(params.DatabaseFileName, params.Password);
    // Stored only after OpenDatabase succeeds; if it throws, the shared_ptr's deleter disposes of
    // the data and the guard releases the lock.
    reg.open[key] = data;
    return data;
}

}  // namespace

FVDDatabaseDisk::FVDDatabaseDisk(const DatasetOpenParams& params)
    : FData(OpenShared(params)), FReadOnly(params.ReadOnly) {}

FVDDatabaseDisk::~FVDDatabaseDisk() = default;

std::unique_ptr<DatasetCursor> FVDDatabaseDisk::OpenTable(const std::string& tableName, bool /*exclusive*/,
                                                          bool readOnly) {
    auto cursor = std::make_unique<TFVDLocalCursor>(*FData, tableName);
    cursor->OpenTable();
    // The cursor is read-only when either the call or this handle asks for it.
    return std::make_unique<FVDTableCursor>(std::move(cursor), readOnly || FReadOnly);
}

bool FVDDatabaseDisk::TableExists(const std::string& tableName) { return FData->TableExists(tableName); }

std::vector<std::string> FVDDatabaseDisk::TableNames() { return FData->TableNames(); }

void FVDDatabaseDisk::EmptyTable(const std::string& tableName) {
    if (!FData->TableExists(tableName)) throw EFVDException(native::TableNotFound, tableName);
    FData->EmptyTable(tableName);
}

void FVDDatabaseDisk::FlushBuffers() { FData->PageManager().Flush(); }

std::unique_ptr<DatasetStatement> FVDDatabaseDisk::Prepare(const std::string& sqlText) {
    return std::make_unique<FVDQueryStatement>(*FData, sqlText);
}

void FVDDatabaseDisk::StartTransaction() { throw EFVDException(native::NotImplementedYet_30036); }

}  // namespace fvd
