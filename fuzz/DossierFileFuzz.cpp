// Fuzz target: any bytes given as a dossier file are opened, their tables listed, every
// table dumped and the whole file checked, through the dossier tool's own commands. Each
// command ends with a result or a clear refusal (status 2); a crash, a sanitizer report or a
// hang is a fault. The bytes go to a private scratch file, written again for every input.
#include "fuzz/DossierFileFuzz.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "tools/FvdCommands.h"

namespace {

std::string ScratchPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/dossier-fuzz-" + std::to_string(::getpid()) + ".fvd";
}

int Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    return fvd::RunFvd(args, out, err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ScratchPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::vector<std::string> tables;
    try {
        fvd::TFVDDiskDatabaseData database(fvd::TFVDCollatingKeyComparer::Instance());
        database.OpenDatabase(path);
        tables = database.Catalog().TableList().GetTablesList();
    } catch (const std::exception&) {
        // refused as a dossier: the commands below must refuse it as well
    }
    Run({"tables", path});
    for (const auto& table : tables) Run({"dump", path, table});
    Run({"check", path});
    return 0;
}
