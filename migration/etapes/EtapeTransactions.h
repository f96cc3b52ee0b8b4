// What the bank transaction and transfer stages share while they run: the hourglass, the
// still-active bills (the run's query or one of the stage's own), the payee names, the
// dossier tables both write, and the accounts' currencies and rates they read. Built in that
// order, released in the reverse one.
#pragma once

#include <memory>

#include "data/SourceQuery.h"
#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/EcritEcheance.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/TauxChange.h"
#include "migration/etapes/TiersTransaction.h"

namespace fvd {

struct EtapeTransactions {
    EtapeTransactions(TfMigration& ctx, VueMigration& view, SourceDatabase& src)
        : sablier(view),
          qBILL(EcheancesActives(ctx, src, qBILLpropre)),
          tiers(src),
          tCompte(OuvreTableDossier("Compte")),
          tEcri(OuvreTableDossier("Ecri")),
          tEcheanc(OuvreTableDossier("Echeanc")) {}

    SablierActif sablier;
    std::unique_ptr<SourceQuery> qBILLpropre;
    SourceQuery& qBILL;
    TiersTransaction tiers;
    std::unique_ptr<TFVDTable> tCompte, tEcri, tEcheanc;
    // Neither accounts nor rates are written while transactions are: each is read once.
    DevisesDesComptes devises;
    TauxDuStage taux;
};

}  // namespace fvd
