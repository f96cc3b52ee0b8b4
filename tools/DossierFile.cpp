/*
 * Opens or creates a dossier by building the page manager first and the catalogue on top of it.
 * The destructor tears them down in reverse: catalogue first, then the file is closed if it is
 * still open, and any close error is dropped.
 */
#include "tools/DossierFile.h"

namespace fvd {

DossierFile::DossierFile() : FPageManager(std::make_unique<TFVDDiskPageManager>()) {}

DossierFile::~DossierFile() {
    // The catalogue is built over the page manager, so it is released before the file is closed.
    FCatalog.reset();
    try {
        if (FPageManager->IsOpened()) FPageManager->CloseDatabase();
    } catch (...) {
        // Closing only flushes what was already committed; nothing useful to report here.
    }
}

std::unique_ptr<DossierFile> DossierFile::Create(const std::string& path) {
    std::unique_ptr<DossierFile> f(new DossierFile());
    f->FPageManager->CreateAndOpenDatabase(path, "");
    f->FCatalog = std::make_unique<TFVDDatabaseCatalog>(*f->FPageManager);
    f->FCatalog->CreateDatabase();
    return f;
}

std::unique_ptr<DossierFile> DossierFile::Open(const std::string& path) {
    std::unique_ptr<DossierFile> f(new DossierFile());
    bool multiUser = false;
    f->FPageManager->OpenDatabase(path, "", f->FReadOnly, f->FRepairNeeded, false, multiUser);
    f->FCatalog = std::make_unique<TFVDDatabaseCatalog>(*f->FPageManager);
    f->FCatalog->OpenDatabase();
    return f;
}

}  // namespace fvd
