// A text the dossier could not hold as given: the dossier's text is Windows-1252 with fixed
// lengths, so a character outside that code page becomes '?' and a text longer than its field
// is cut. The run keeps the change (for the summary, which shows both values as given), writes
// a warning line in the report naming the field and both values, and counts a warning.
#pragma once

#include <string>

#include "engine/access/components/TextChangeWatch.h"

namespace fvd {

struct TfMigration;

// "Dossier.Nom : « Łukasz » enregistré « ?ukasz » (caractère absent du jeu Windows-1252)".
std::string TexteModifie(const TextChange& change);

// The report line, the warning count and the note for the summary.
void NoteTexteModifie(TfMigration& ctx, const TextChange& change);

}  // namespace fvd
