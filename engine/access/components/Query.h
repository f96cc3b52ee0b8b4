// The query component: one SQL statement (UTF-8 text) with its parameters (markers ":name").
// ExecSQL runs a statement that returns no rows and leaves the count in RowsAffected; Open
// runs a SELECT and reads its rows like a table. The statement is prepared for each run and
// unprepared when the last open reason goes, so a second ExecSQL parses the text again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/components/Dataset.h"
#include "engine/access/components/DatasetBackend.h"
#include "engine/access/components/DatasetParams.h"

namespace fvd {

class TFVDQuery : public TFVDDataSet {
public:
    explicit TFVDQuery(std::string name = std::string());
    ~TFVDQuery() override;

    // The text as lines; any change closes and unprepares the query and re-reads the markers.
    const std::vector<std::string>& SQL() const { return FSQL; }
    void SetSQL(const std::vector<std::string>& lines);
    void SetSQLText(const std::string& text);  // split at line breaks
    std::string SQLText() const;               // lines joined with line breaks

    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool check) { FParamCheck = check; }
    TParams& Params() { return FParams; }
    TParam& ParamByName(const std::string& name) { return FParams.ParamByName(name); }

    void ExecSQL();
    int64_t RowsAffected() const { return FRowsAffected; }

    void Prepare();
    void UnPrepare();
    bool Prepared() const { return FStatement != nullptr; }
    bool RequestLive() const { return FRequestLive; }
    void SetRequestLive(bool live) { FRequestLive = live; }

protected:
    std::unique_ptr<DatasetCursor> CreateCursor() override;
    void AfterLastOpenReason() override;

public:
    bool IsQuery() const override { return true; }

private:
    TFVDSQLParams EngineParams() const;
    // Parses the text unless a statement is there (needs the database held).
    void EnsurePrepared();

    std::vector<std::string> FSQL;
    bool FParamCheck = true;
    TParams FParams;
    std::unique_ptr<DatasetStatement> FStatement;
    int64_t FRowsAffected = -1;
    bool FRequestLive = false;
};

}  // namespace fvd
