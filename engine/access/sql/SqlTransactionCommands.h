// START TRANSACTION, COMMIT [WORK] and ROLLBACK [WORK]: the database's own transaction
// operations, nothing else.
#pragma once

#include "engine/access/sql/SqlCommand.h"

namespace fvd {

// Accepts exactly START TRANSACTION, failing with 30152 when TRANSACTION is missing, and runs the
// database's StartTransaction.
class TFVDSQLStartTransaction : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    bool Writes() const override { return false; }
    void ExecSQL(TFVDSQLContext& context) override { context.Database->StartTransaction(); }
};

// COMMIT with an optional WORK, passed to the database's Commit; all three statements report
// Writes() as false.
class TFVDSQLCommit : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    bool Writes() const override { return false; }
    void ExecSQL(TFVDSQLContext& context) override { context.Database->Commit(); }
};

// ROLLBACK with an optional WORK, passed to the database's Rollback.
class TFVDSQLRollback : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    bool Writes() const override { return false; }
    void ExecSQL(TFVDSQLContext& context) override { context.Database->Rollback(); }
};

}  // namespace fvd
