// One dossier file opened (or created) for the tool: its page manager and its catalogue.
// Opening only reads: nothing is written unless a caller changes a table. The file is
// closed when the object goes; a damaged head or catalogue raises EFVDException.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/CatalogDatabase.h"
#include "engine/storage/DiskPageManager.h"

namespace fvd {

class DossierFile {
public:
    // A new file (an existing one is refused by the page manager).
    static std::unique_ptr<DossierFile> Create(const std::string& path);
    static std::unique_ptr<DossierFile> Open(const std::string& path);
    ~DossierFile();

    TFVDDiskPageManager& PageManager() { return *FPageManager; }
    TFVDDatabaseCatalog& Catalog() { return *FCatalog; }
    bool ReadOnly() const { return FReadOnly; }
    bool RepairNeeded() const { return FRepairNeeded; }

private:
    DossierFile();

    std::unique_ptr<TFVDDiskPageManager> FPageManager;
    std::unique_ptr<TFVDDatabaseCatalog> FCatalog;
    bool FReadOnly = false;
    bool FRepairNeeded = false;
};

}  // namespace fvd
