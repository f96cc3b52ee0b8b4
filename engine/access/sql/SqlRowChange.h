// The insert or edit of one row of a SQL table pending for the length of a scope: Post()
// posts it; on any other way out, including a failing Post(), it is cancelled (cancelling a
// table with nothing pending does nothing). A failing cancel is swallowed: the failure
// leaving the scope is the one reported.
#pragma once

#include "engine/access/sql/SqlTableAccess.h"

namespace fvd {

class SqlRowChange {
public:
    explicit SqlRowChange(TFVDSQLTable& table) : LTable(table) {}
    ~SqlRowChange() {
        if (FPosted) return;
        try {
            LTable.Cancel();
        } catch (...) {
        }
    }
    SqlRowChange(const SqlRowChange&) = delete;
    SqlRowChange& operator=(const SqlRowChange&) = delete;

    void Post() {
        LTable.Post();
        FPosted = true;
    }

private:
    TFVDSQLTable& LTable;
    bool FPosted = false;
};

}  // namespace fvd
