// What a statement asks of its expressions beyond their value: whether a condition holds
// (no condition always does), and which source fields an expression reads.
#pragma once

#include "engine/access/expressions/ExprNode.h"

#include <vector>

namespace fvd {

bool IsTrue(TFVDExprNode* condition);
bool HasFields(TFVDExprNode* node);
// Adds a field number (none when negative) unless fields holds it already.
void AddField(int field, std::vector<int>& fields);
// Adds the field numbers the expression reads that fields does not hold yet.
void AddFieldsRead(TFVDExprNode* node, std::vector<int>& fields);

}  // namespace fvd
