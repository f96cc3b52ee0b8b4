// Preparation and completion of the new dossier: the template copy and clean-up (CreeBaseFVD,
// which leaves the dossier open on the data module), the last-code counters of transactions,
// splits and schedules, and the dossier header row. The dossier is closed by FermeBaseFVD,
// also after an error. "Annuler" is disabled while the template is copied and cleaned.
#pragma once

#include <optional>
#include <string>

#include "migration/contexte/VueMigration.h"
#include "platform/EnvError.h"

namespace fvd {

struct TfMigration;

// The template dossier beside the running program.
std::string CheminModeleDossier();

// Copies the template to ctx.sNomFicFVDTravail (ctx.sNomFicFVD when that is empty, replacing a
// file there), opens it and removes the template's rates, currencies other than "EUR" and
// categories. False when the template is missing or the copy fails (nothing written to the
// report; the system's error of a failed copy, with its cause, in *pErreurCopie when given);
// engine errors while opening or cleaning propagate.
bool CreeBaseFVD(TfMigration& ctx, VueMigration& view, std::optional<platform::EnvError>* pErreurCopie = nullptr);
bool CreeBaseFVDDepuis(TfMigration& ctx, VueMigration& view, const std::string& sModele,
                       std::optional<platform::EnvError>* pErreurCopie = nullptr);

// DER_CODE_ECRI always; DER_CODE_VENTIL and DER_CODE_ECHEANC only when bToutes.
void EcritDerniersCodes(TfMigration& ctx, VueMigration& view, bool bToutes);
// The single Dossier row (any row already there goes); throws on failure, insert cancelled.
void CreeDossier(TfMigration& ctx, VueMigration& view);
// Flushes and closes the dossier when it is open.
void FermeBaseFVD(TfMigration& ctx);

// "Prénom Nom" without the blanks or control characters at either end.
std::string LibelleDossier(const std::string& sPrenom, const std::string& sNom);

}  // namespace fvd
