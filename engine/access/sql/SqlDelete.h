// DELETE FROM table [alias] [WHERE condition]: the command is read as SELECT * FROM ... and
// the rows of that select (the table's own records) are deleted in one batch update under
// the table's locks. On any error the batch is cancelled, so no row of the statement is
// deleted, and the error goes on.
#pragma once

#include "engine/access/sql/SqlSelect.h"

#include <memory>

namespace fvd {

class TFVDSQLDelete : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;

    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::unique_ptr<TFVDSQLSelect> FSelect;
};

}  // namespace fvd
