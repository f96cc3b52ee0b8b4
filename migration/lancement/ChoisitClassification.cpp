/*
 * Reads CT rows with ctid > 0 into a list, lets the view pick one, and records the pick's hct and
 * field name in the run context.
 */
#include "migration/lancement/ChoisitClassification.h"

#include <vector>

#include "data/SourceTable.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

void ChoisitClassification(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    // Reset first, so every early return leaves no classification chosen.
    ctx.hctClasse = -1;
    ctx.sChpClasse.clear();
    std::vector<Classification> list;
    {
        SourceTable ct(src, "CT", "hct", "ctid > 0");
        for (ct.Open(); !ct.Eof(); ct.Next()) {
            list.push_back({ct.AsInteger("hct"), ct.AsString("szFull"), ct.AsInteger("ctid")});
        }
    }
    if (list.empty()) return;   // no dialog without a classification to offer
    const int chosen = view.ChoisitClassification(list);
    if (chosen < 0 || chosen >= static_cast<int>(list.size())) return;
    ctx.hctClasse = list[chosen].hct;
    // A ctid of 2 gives lHcls2.
    ctx.sChpClasse = "lHcls" + std::to_string(list[chosen].ctid);
}

}  // namespace fvd
