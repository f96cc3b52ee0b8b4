// A name search on another index of a table, undone on every way out: the constructor
// switches the open table to the index, the destructor sets idxPrimaryKey (or the given
// index) back. While an exception unwinds, a pending insert or edit is cancelled first
// rather than posted half-filled.
#pragma once

#include <exception>
#include <string>

#include "engine/access/components/Table.h"

namespace fvd {

class TableIndexSwitch {
public:
    TableIndexSwitch(TFVDTable& table, const std::string& indexName, std::string restoreTo = "idxPrimaryKey")
        : FTable(table), FRestoreTo(std::move(restoreTo)), FUncaught(std::uncaught_exceptions()) {
        FTable.SetIndexName(indexName);
    }
    ~TableIndexSwitch() {
        try {
            if (!FTable.Active()) return;
            if (std::uncaught_exceptions() > FUncaught) FTable.Cancel();
            FTable.SetIndexName(FRestoreTo);
        } catch (...) {
            // A refused post of the pending row must not hide the error of the scope.
        }
    }
    TableIndexSwitch(const TableIndexSwitch&) = delete;
    TableIndexSwitch& operator=(const TableIndexSwitch&) = delete;

private:
    TFVDTable& FTable;
    std::string FRestoreTo;
    int FUncaught;
};

}  // namespace fvd
