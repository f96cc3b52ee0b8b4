// The template dossier: every table of the dossier schema with exactly its fields, types,
// sizes, required flags and indexes, the Param rows the migration updates and the one
// currency "EUR". The file is written under a temporary name beside the target and renamed
// at the end, so a failure never leaves a half-written template behind.
#pragma once

#include <string>

#include "data/DossierSchema.h"
#include "engine/storage/catalogue/TableMetadata.h"

namespace fvd {

// The engine definitions of one schema table (fields, indexes, NOT NULL constraints).
TFVDTableMetadata TableDefinitionsOf(const SchemaTable& table);

class TFVDDiskDatabaseData;
// Creates one schema table in an open dossier.
void CreateTable(TFVDDiskDatabaseData& database, const SchemaTable& table);

// Writes the template to `path`, replacing what was there (the command refuses an existing
// file unless forced).
void CreateTemplateDossier(const std::string& path);
// Writes a dossier without tables to `path`, the same way.
void CreateEmptyDossier(const std::string& path);

}  // namespace fvd
