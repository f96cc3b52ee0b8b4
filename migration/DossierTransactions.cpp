#include "migration/DossierTransactions.h"

#include "engine/access/FVDDatabase.h"
#include "engine/access/FVDSession.h"

namespace fvd {

bool DossierDisponible() {
    const TFVDDatabase* db = TFVDSession::Default().FindDatabase(kBaseDossier);
    return db && db->Connected();
}

std::unique_ptr<TFVDTable> OuvreTableTransactions(const std::string& sTable) {
    auto t = std::make_unique<TFVDTable>("t" + sTable);
    t->SetDatabaseName(kBaseDossier);
    t->SetTableName(sTable);
    t->SetIndexName("idxPrimaryKey");
    t->Open();
    return t;
}

namespace {

void AnnuleEnAttente(TFVDTable& table) {
    const TDataSetState s = table.State();
    if (s == TDataSetState::dsInsert || s == TDataSetState::dsEdit) table.Cancel();
}

void Applique(TFVDTable& table, void (TFVDTable::*debut)(), const std::function<void()>& change) {
    try {
        (table.*debut)();
        change();
        table.Post();
    } catch (...) {
        try {
            AnnuleEnAttente(table);
        } catch (...) {
            // the first error is the one worth reporting
        }
        throw;
    }
}

}  // namespace

void InsereLigne(TFVDTable& table, const std::function<void()>& remplit) { Applique(table, &TFVDTable::Insert, remplit); }

void ModifieLigne(TFVDTable& table, const std::function<void()>& modifie) { Applique(table, &TFVDTable::Edit, modifie); }

}  // namespace fvd
