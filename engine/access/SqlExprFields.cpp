/*
 * Helpers for evaluating statement expressions. They tell whether a condition holds, whether an
 * expression reads any field, and which field numbers a whole expression tree reads.
 */
#include "engine/access/SqlExprFields.h"

#include "engine/access/ExprLogic.h"

#include <algorithm>

namespace fvd {

// A missing condition counts as true. Otherwise only a logical value of 1 passes, so any other
// result rejects the row.
bool IsTrue(TFVDExprNode* condition) { return !condition || LogicalOf(condition->GetDataValue()) == 1; }

bool HasFields(TFVDExprNode* node) {
    if (dynamic_cast<TFVDExprNodeField*>(node)) return true;
    for (auto& c : node->Children)
        if (HasFields(c.get())) return true;
    return false;
}

// Appends each field number at most once, in the order first met, and skips negative numbers.
void AddFieldsRead(TFVDExprNode* node, std::vector<int>& fields) {
    if (!node) return;
    if (auto* f = dynamic_cast<TFVDExprNodeField*>(node)) {
        if (f->FieldNo() >= 0 && std::find(fields.begin(), fields.end(), f->FieldNo()) == fields.end())
            fields.push_back(f->FieldNo());
    }
    for (auto& child : node->Children) AddFieldsRead(child.get(), fields);
}

}  // namespace fvd
