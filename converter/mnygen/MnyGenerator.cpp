/*
 * Entry points of the generator. WriteMnyRows streams any row source through a MnyFileWriter,
 * GenerateMnyFile applies it to a seeded household, and SaveMnyFile puts the result on disk
 * through a temporary file.
 */
#include "converter/mnygen/MnyGenerator.h"

#include "converter/mnygen/MnyFileWriter.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fvd::mnygen {

MnyGenResult WriteMnyRows(const MnyRowSource& source, MnyLayout layout, const std::string& password,
                          double creationDate) {
    MnyFileOptions fileOptions;
    fileOptions.layout = layout;
    fileOptions.password = password;
    fileOptions.creationDate = creationDate;
    MnyFileWriter writer(fileOptions);
    std::vector<MnyTableWriter*> tables;
    // Tables are opened in source order, so the index t that Generate passes maps straight to
    // tables[t].
    for (size_t t = 0; t < source.tableNames().size(); ++t)
        tables.push_back(&writer.AddTable(source.tableNames()[t], source.columns(t)));
    // Rows go into their table writer as soon as the source produces them; the source never holds
    // the whole row set.
    source.Generate([&](size_t t, std::vector<MnyValue>&& row) { tables[t]->AddRow(row); });
    MnyGenResult result;
    result.file = writer.Finish();
    result.stats = writer.stats();
    return result;
}

MnyGenResult GenerateMnyFile(const MnyGenOptions& options) {
    // A creation date that differs with the seed, so salts and check bytes differ too.
    double created = 38353.0 + static_cast<double>(options.household.seed % 700) + 0.4375;
    return WriteMnyRows(MnyHousehold(options.household), options.household.layout, options.password, created);
}

// Writes to path + ".part" and checks the stream after flushing. On failure it removes the partial
// file before throwing. The rename happens only after the stream has closed at the end of the
// block.
void SaveMnyFile(const std::string& path, const Bytes& bytes) {
    std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            throw std::runtime_error("cannot write " + temp);
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw std::runtime_error("cannot rename " + temp + " to " + path);
    }
}

}  // namespace fvd::mnygen
