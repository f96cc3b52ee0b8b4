/*
 * Helpers that inspect expression trees: truth of a condition, and the fields a tree reads.
 */
#include "engine/access/sql/SqlExprFields.h"

#include "engine/access/expressions/ExprLogic.h"

#include <algorithm>

namespace fvd {

// Only a logical value of 1 counts as true; null or false conditions reject the row.
bool IsTrue(TFVDExprNode* condition) { return !condition || LogicalOf(condition->GetDataValue()) == 1; }

bool HasFields(TFVDExprNode* node) {
    if (dynamic_cast<TFVDExprNodeField*>(node)) return true;
    for (auto& c : node->Children)
        if (HasFields(c.get())) return true;
    return false;
}

void AddField(int field, std::vector<int>& fields) {
    // A linear search keeps the fields in the order first read, without duplicates.
    if (field >= 0 && std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
}

void AddFieldsRead(TFVDExprNode* node, std::vector<int>& fields) {
    if (!node) return;
    if (auto* f = dynamic_cast<TFVDExprNodeField*>(node)) AddField(f->FieldNo(), fields);
    for (auto& child : node->Children) AddFieldsRead(child.get(), fields);
}

}  // namespace fvd
