/*
 * Inserts or edits a row of a dossier table in one call: start, fill, post, and on any error
 * cancel the pending row before rethrowing.
 */
#include "migration/DossierTransactions.h"

namespace fvd {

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
