// UPDATE [MEMORY] [file.]table [alias] [PASSWORD 'text'] SET field = value {, ...}
// [WHERE condition]: the rows are found by an internal SELECT * on the table with the
// command's WHERE; each is edited with the SET values, which may read the row's current
// fields. Outside a transaction the changes form one batch under the table's locks: an
// error cancels the batch (no change remains) and the whole update is tried again, up to
// the context's attempt count, before the error goes on.
#pragma once

#include "engine/access/sql/SqlSelect.h"

#include <memory>
#include <string>
#include <vector>

namespace fvd {

class TFVDSQLUpdate : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;

    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    struct Assignment {
        std::string FieldName;
        TFVDExprNodePtr Value;
    };
    void RunOnce(TFVDSQLContext& context);

    std::vector<Assignment> FAssignments;
    std::string FAlias;
    TSQLCommand FSelectCommand;
    std::unique_ptr<TFVDSQLSelect> FSelect;
};

}  // namespace fvd
