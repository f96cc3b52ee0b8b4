// Dossiers for the tool's tests: the template, and a copy of it whose Tiers table holds
// enough rows for several record and index pages, memos small and large. Built once per
// test program in a scratch folder, copied by each test that damages a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/tables/DiskDatabaseData.h"
#include "tools/FvdCommands.h"

namespace fvd::test {

constexpr int32_t kPageSize = 4096;
constexpr int64_t kFirstPageOffset = 380;  // the file head before page 0

struct ToolRun {
    int status = 0;
    std::string out, err;
};

inline ToolRun Fvd(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    ToolRun r;
    r.status = RunFvd(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// fvd with `input` as its standard input (not a terminal).
inline ToolRun FvdWithInput(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    FvdConsole console;
    console.in = &in;
    ToolRun r;
    r.status = RunFvd(args, out, err, console);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Rows of the filled Tiers table: code i has Lib "Tiers <i>" and a memo of about i % 7 * 1500
// random characters (none when 0).
constexpr int kTiersRows = 400;
// Titrehist rows 1 to 3 (Id from the auto-increment counter, Titre = Ecri = Id).
constexpr int kTitrehistRows = 3;
std::string TiersMemo(int code);

class ToolFiles {
public:
    static const ToolFiles& Get();
    std::string Template() const { return (dir / "template.fvd").string(); }
    std::string Filled() const { return (dir / "filled.fvd").string(); }
    // A fresh copy of a fixture file in a new scratch file.
    std::string Copy(const std::string& from, const std::string& name) const;

    std::filesystem::path dir;
};

// Copies `from` over `to` (platform::CopyFileOver); throws on failure.
void CopyOver(const std::string& from, const std::string& to);

// A dossier opened for tables, texts ordered as the engine orders them.
std::unique_ptr<TFVDDiskDatabaseData> OpenDossier(const std::string& path);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Page numbers whose header carries this page type.
std::vector<int32_t> PagesOfType(const std::vector<uint8_t>& file, uint16_t type);
inline int64_t PageOffset(int32_t pageNo) { return kFirstPageOffset + int64_t(pageNo) * kPageSize; }

}  // namespace fvd::test
