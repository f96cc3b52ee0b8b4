// INSERT INTO [MEMORY] [file.]table [PASSWORD 'text'] [(field, ...)] VALUES (value, ...)
// {, (value, ...)} | select. With VALUES each row is inserted and posted on its own (rows
// posted before a failing one remain); values are constants, parameters bound by value and
// functions. With a select its rows are inserted in one batch, cancelled on any error.
// Fields not named keep the new record's defaults.
#pragma once

#include "engine/access/sql/SqlSelect.h"

#include <memory>
#include <string>
#include <vector>

namespace fvd {

class TFVDSQLInsert : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;

    void Parse() override;
    void ExecSQL(TFVDSQLContext& context) override;
    bool UndoneAsAWhole() const override { return FSelect != nullptr; }

private:
    std::vector<int> TargetFields(TFVDSQLTable& table, size_t valueCount) const;
    void InsertValues(TFVDSQLContext& context);
    void InsertSelected(TFVDSQLContext& context);

    std::string FTableName;
    bool FInMemory = false;
    std::vector<std::string> FFieldNames;
    std::vector<std::vector<TFVDExprNodePtr>> FValueLists;
    std::unique_ptr<TFVDSQLSelect> FSelect;
};

}  // namespace fvd
