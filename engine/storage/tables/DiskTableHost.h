// What a stored table asks of the dossier that holds it (TFVDDiskTableHost): its page manager,
// its catalogue and the comparer of its text keys. TFVDDiskDatabaseData is the one host; the
// table data knows it only through this face, so the table side never includes the database.
#pragma once

namespace fvd {

class TFVDDiskPageManager;
class TFVDDatabaseCatalog;
class TFVDKeyValueComparer;

class TFVDDiskTableHost {
public:
    virtual TFVDDiskPageManager& PageManager() = 0;
    virtual TFVDDatabaseCatalog& Catalog() = 0;
    virtual const TFVDKeyValueComparer& Comparer() const = 0;

protected:
    ~TFVDDiskTableHost() = default;
};

}  // namespace fvd
