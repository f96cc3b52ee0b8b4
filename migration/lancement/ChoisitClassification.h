// The choice of the additional classification that becomes the dossier's class list: the CT
// rows with ctid > 0, in hct order, offered through the view. Sets ctx.hctClasse and
// ctx.sChpClasse ("lHcls1"/"lHcls2"), or -1 and "" when there is none or the user declines.
#pragma once

#include "migration/contexte/VueMigration.h"

namespace fvd {

struct TfMigration;
class SourceDatabase;

void ChoisitClassification(TfMigration& ctx, VueMigration& view, SourceDatabase& src);

}  // namespace fvd
