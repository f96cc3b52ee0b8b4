// Table and index definitions: CREATE TABLE, ALTER TABLE, DROP TABLE, TRUNCATE, RENAME,
// CREATE INDEX and DROP INDEX, parsed from their command and carried out by the database,
// each a change of its own. A field is defined by its type, a size, a constant DEFAULT and
// NOT NULL; value ranges and BLOB options are refused (30040). CREATE TABLE adds a primary
// key and named indexes; ALTER TABLE adds, replaces (MODIFY) and drops fields.
#pragma once

#include "engine/access/sql/SqlCommand.h"

#include <string>
#include <vector>

namespace fvd {

class TFVDDDLCreateTable : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::string FName;
    bool FIfNotExists = false;
    std::vector<TFVDSQLColumnDef> FColumns;
    std::vector<TFVDSQLIndexDef> FIndexes;
};

class TFVDDDLAlterTable : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::string FName;
    TFVDSQLTableChange FChange;
};

class TFVDDDLDropTable : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::string FName;
    bool FIfExists = false;
};

class TFVDDDLTruncateTable : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::string FName;
};

class TFVDDDLRenameTable : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::string FName, FNewName;
};

class TFVDDDLCreateIndex : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::string FTable;
    TFVDSQLIndexDef FIndex;
};

class TFVDDDLDropIndex : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;
    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;

private:
    std::string FTable, FIndex;
};

}  // namespace fvd
