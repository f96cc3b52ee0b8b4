// The summary of a run as one JSON object for scripts (mny2fvd --json): the exit status and
// what it means, the paths of the dossier, its report and its check file, the count of each
// kind of item carried over, the rejects and warnings by cause, the texts stored otherwise than
// given, the outcome of the balance check and the exchange rates the run made up, which the user
// should correct in Fintrove.
#pragma once

#include <string>

#include "migration/contexte/TfMigration.h"

namespace fvd {

// One line, UTF-8, no line end; reads the run's report for the counts and causes.
std::string ResumeJson(const TfMigration& ctx, int statut);

// The text as a JSON string literal, quotes included.
std::string ChaineJson(const std::string& text);

}  // namespace fvd
