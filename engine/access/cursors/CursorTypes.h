// Result codes of the cursor's row protocol (post, delete, edit) and the search conditions of
// key searches. A post or delete answers one of these codes rather than raising; the table
// component turns a nonzero code into an engine error with the cursor's last message.
#pragma once

#include "engine/storage/btree/BTree.h"

namespace fvd {

enum TFVDCursorResult : int {
    crOK = 0,
    crInsertFailed = -1,        // the table data could not store the record
    crUpdateFailed = -2,
    crDeleteFailed = -3,
    crRecordChanged = -4,       // changed by another cursor since it was read
    crRecordChangedOnDelete = -5,
    crRecordDeleted = -6,       // gone since it was read (update)
    crRecordDeletedOnDelete = -7,
    crConstraintViolated = -8,  // constraint check failed; the message says which
    crTemporaryUpdate = -9,     // "Cannot update record in temporary mode"
    crTemporaryDelete = -10,    // "Cannot delete record in temporary mode"
};

// Key searches use the index's conditions (engine/storage/btree/BTree.h): scEqual, scBelow (lower),
// scAbove (greater), scNotAbove (lower or equal), scNotBelow (greater or equal).

}  // namespace fvd
