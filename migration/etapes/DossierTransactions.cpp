#include "migration/etapes/DossierTransactions.h"

namespace fvd {

namespace {

void AnnuleEnAttente(TFVDTable& table) {
    const TDataSetState s = table.State();
    if (s == TDataSetState::dsInsert || s == TDataSetState::dsEdit) table.Cancel();
}

// Cancels the row still being inserted or edited when the scope ends (after a Post there is
// none): whatever failed goes on, with no half-filled row left behind.
class LigneEnCours {
public:
    explicit LigneEnCours(TFVDTable& table) : FTable(table) {}
    ~LigneEnCours() {
        try {
            AnnuleEnAttente(FTable);
        } catch (...) {
            // A destructor must not throw, and the first error is the one worth reporting.
        }
    }
    LigneEnCours(const LigneEnCours&) = delete;
    LigneEnCours& operator=(const LigneEnCours&) = delete;

private:
    TFVDTable& FTable;
};

void Applique(TFVDTable& table, void (TFVDTable::*debut)(), const std::function<void()>& change) {
    LigneEnCours ligne(table);
    (table.*debut)();
    change();
    table.Post();
}

}  // namespace

void InsereLigne(TFVDTable& table, const std::function<void()>& remplit) { Applique(table, &TFVDTable::Insert, remplit); }

void ModifieLigne(TFVDTable& table, const std::function<void()>& modifie) { Applique(table, &TFVDTable::Edit, modifie); }

}  // namespace fvd
