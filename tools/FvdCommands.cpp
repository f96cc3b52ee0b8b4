/*
 * Implements the fvd command line. RunFvd parses the options and answers --help and --version;
 * otherwise it dispatches through Run to one command, which returns an exit status. The reading
 * commands open the dossier through TFVDDiskDatabaseData and only warn when it is flagged for
 * repair. Dump writes JSON straight from the records, and CSV or SQL through a SELECT; sql runs
 * its operands as one text, or a shell. Each exception becomes a message on err with status 2, and
 * output is flushed and checked, so a lost write also fails.
 */
#include "tools/FvdCommands.h"

#include <cerrno>
#include <exception>
#include <map>

#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/Cp1252.h"
#include "engine/storage/check/DatabaseChecker.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/catalogue/TableListFile.h"
#include "platform/Env.h"
#include "platform/EnvError.h"
#include "tools/ExitStatus.h"
#include "tools/FailureText.h"
#include "tools/FvdOptions.h"
#include "tools/RecordValues.h"
#include "tools/SchemaText.h"
#include "tools/SqlSession.h"
#include "tools/SqlShell.h"
#include "tools/TableRecords.h"
#include "tools/TemplateWriter.h"

#ifndef FVD_TOOL_VERSION
// Used when the build defines no version of its own.
#define FVD_TOOL_VERSION "dev"
#endif

namespace fvd {

namespace {

const char* kUsage =
    "Usage : fvd COMMANDE [OPTION]... FICHIER [ARGUMENT]...\n"
    "Regarde dans un dossier Fintrove (.fvd), l'interroge en SQL et le vérifie.\n"
    "\n"
    "Commandes :\n"
    "  tables FICHIER                 les tables, leurs champs et leurs index\n"
    "  dump FICHIER [TABLE]...        les lignes des tables (toutes sans TABLE) :\n"
    "                                   JSON par défaut, --csv, ou --sql (CREATE et INSERT\n"
    "                                   que « fvd sql » relit dans un dossier vide)\n"
    "  check FICHIER                  vérifie toute la structure du dossier\n"
    "  repair FICHIER                 répare un dossier dont une écriture a été interrompue\n"
    "  create FICHIER                 crée un dossier vide (refusé si le fichier existe)\n"
    "  create-template [--force] FICHIER\n"
    "                                 écrit le dossier modèle (--force : remplace le fichier)\n"
    "  sql FICHIER [INSTRUCTION]...   exécute les instructions (séparées par « ; »),\n"
    "                                   chaque résultat affiché dans l'ordre ; sans\n"
    "                                   instruction : un shell sur un terminal, sinon les\n"
    "                                   instructions lues sur l'entrée standard\n"
    "\n"
    "Options :\n"
    "  --table, --csv, --tsv, --json  présentation des résultats (aussi --mode=MODE) ;\n"
    "                                   tableau sur un terminal, JSON (une ligne par\n"
    "                                   ligne) sinon ; NULL s'écrit NULL (tableau), vide\n"
    "                                   (CSV), \\N (TSV), null (JSON)\n"
    "  --header, --no-header          ligne d'en-tête en CSV, TSV et tableau (oui par défaut)\n"
    "  --force                        create-template : remplace un fichier existant\n"
    "  --verbose                      ajoute aux messages le code natif du moteur\n"
    "  --help                         affiche cette aide (aussi « fvd COMMANDE --help »)\n"
    "  --version                      affiche la version\n"
    "  --                             la fin des options\n"
    "\n"
    "Dans le shell : instructions terminées par « ; », .tables, .schema [TABLE],\n"
    ".mode table|csv|tsv|json, .headers on|off, .output [FICHIER], .quit.\n"
    "\n"
    "Statut de sortie :\n"
    "  0  fait\n"
    "  1  check ou repair ont trouvé des problèmes\n"
    "  2  erreur : ligne de commande, dossier illisible, instruction refusée ou en\n"
    "     échec, modification d'un dossier à réparer, sortie impossible à écrire\n"
    "  3  fait, avec avertissements : un texte a été modifié pour tenir dans le dossier\n"
    "     (caractère absent de Windows-1252, texte plus long que son champ)\n";

// The keys are the commands Run accepts; a key also lets a wrong operand count report that
// command's own usage.
const std::map<std::string, const char*> kCommandUsage = {
    {"tables", "Usage : fvd tables FICHIER\nLes tables du dossier, leurs champs et leurs index.\n"},
    {"dump", "Usage : fvd dump [--json|--csv|--sql] FICHIER [TABLE]...\n"
             "Les lignes des tables (toutes sans TABLE). --sql écrit les CREATE TABLE, CREATE INDEX\n"
             "et INSERT que « fvd sql FICHIER < dump.sql » relit dans un dossier vide (fvd create).\n"},
    {"check", "Usage : fvd check FICHIER\nVérifie toute la structure du dossier ; statut 1 s'il y a des problèmes.\n"},
    {"repair", "Usage : fvd repair FICHIER\nRépare un dossier dont une écriture a été interrompue.\n"},
    {"create", "Usage : fvd create FICHIER\nCrée un dossier vide, sans table ; refusé si le fichier existe.\n"},
    {"create-template", "Usage : fvd create-template [--force] FICHIER\n"
                        "Écrit le dossier modèle ; un fichier existant n'est remplacé qu'avec --force.\n"},
    {"sql", "Usage : fvd sql [--table|--csv|--tsv|--json] [--no-header] FICHIER [INSTRUCTION]...\n"
            "Exécute les instructions et affiche chaque résultat dans l'ordre. Sans instruction :\n"
            "un shell sur un terminal (.help pour ses commandes), sinon l'entrée standard.\n"
            "Statut 3 : fait, mais un texte a été modifié pour tenir dans le dossier.\n"},
};

// Types not listed print their advanced and base type numbers followed by the size in parentheses.
std::string TypeText(const TFVDFieldDef& f) {
    switch (f.AdvancedFieldType) {
    case aftInteger: return "Integer";
    case aftSmallint: return "SmallInt";
    case aftDouble: return "Float";
    case aftString: return "String(" + std::to_string(f.FieldSize) + ")";
    case aftMemo: return "Memo";
    case aftDate: return "Date";
    case aftDateTime: return "DateTime";
    case aftAutoInc: return "AutoInc";
    default: return "type " + std::to_string(int(f.AdvancedFieldType)) + "/" + std::to_string(int(f.BaseFieldType)) +
                    "(" + std::to_string(f.FieldSize) + ")";
    }
}

// A field is required when a NOT NULL constraint targets it; names are compared after Windows-1252
// upper-casing, so case does not matter.
bool IsRequired(const TFVDTableData& t, const std::string& field) {
    for (const auto& c : t.ConstraintDefs())
        if (c.Type == ctNotNull && Cp1252UpperName(c.TargetName) == Cp1252UpperName(field)) return true;
    return false;
}

// Descending and case-insensitive are reported once for the whole index when any column has them.
std::string IndexText(const TFVDIndexDef& i) {
    std::string s = "  index " + i.Name + " (";
    bool descending = false, caseInsensitive = false;
    for (size_t k = 0; k < i.Columns.size(); ++k) {
        s += (k ? ", " : "") + i.Columns[k].FieldName;
        descending |= i.Columns[k].Descending;
        caseInsensitive |= i.Columns[k].CaseInsensitive;
    }
    s += ")";
    if (i.Primary) s += " primary";
    if (i.Unique) s += " unique";
    if (caseInsensitive) s += " case-insensitive";
    if (descending) s += " descending";
    return s;
}

// A dossier flagged as needing repair is still read; only a warning goes to err.
void OpenForReading(TFVDDiskDatabaseData& database, const std::string& path, std::ostream& err) {
    database.OpenDatabase(path);
    if (database.PageManager().RepairNeeded())
        err << "fvd: Attention : " << FlaggedText(path) << " ; son contenu peut être incomplet.\n";
}

// Table, field and index names are converted from Windows-1252 to UTF-8 for output.
int Tables(const std::string& path, std::ostream& out, std::ostream& err) {
    TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
    OpenForReading(database, path, err);
    for (const auto& name : database.TableNames()) {
        TableHandle table(database, name);
        out << Cp1252::ToUtf8(table->TableName()) << " (" << table->RecordCount() << " rows)\n";
        for (const auto& f : table->FieldDefs())
            out << "  " << Cp1252::ToUtf8(f.Name) << " " << TypeText(f) << (IsRequired(*table, f.Name) ? " required" : "")
                << "\n";
        for (const auto& i : table->IndexDefs()) out << Cp1252::ToUtf8(IndexText(i)) << "\n";
    }
    return kOk;
}

// The null flag is bit fieldNo%8 of byte fieldNo/8 of the record; field 10, for example, is bit 2
// of byte 1. Text BLOBs become JSON strings, wide text is decoded from UTF-16 through
// Windows-1252, and any other BLOB becomes lowercase hex.
std::string BlobJson(TFVDTableData& table, std::vector<uint8_t>& rec, int32_t fieldNo) {
    if ((rec[size_t(fieldNo / 8)] >> (fieldNo % 8)) & 1) return "null";
    const std::vector<uint8_t> value = table.ReadBlob(rec.data(), fieldNo);
    const std::string bytes(value.begin(), value.end());
    const auto& f = table.FieldDefs()[size_t(fieldNo)];
    if (f.BaseFieldType == bftClob) return JsonString(Cp1252::ToUtf8(bytes));
    if (f.BaseFieldType == bftWideClob) {
        // Two bytes make one UTF-16 unit, so an odd trailing byte is dropped.
        std::string utf8 = Cp1252::ToUtf8(Cp1252::FromUtf16(
            std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2)));
        return JsonString(utf8);
    }
    static const char* hex = "0123456789abcdef";
    std::string h;
    // Each byte gives two digits, high nibble first: 0xA7 becomes "a7".
    for (unsigned char c : bytes) h += {hex[c >> 4], hex[c & 15]};
    return JsonString(h);
}

// One JSON object per line, fields in definition order; each line is checked right after it is
// written, so a failed output stops the dump there.
void DumpJson(TFVDTableData& table, std::ostream& out) {
    const auto& fields = table.FieldDefs();
    ForEachRecord(table, [&](std::vector<uint8_t>& rec) {
        std::string line = "{";
        for (size_t k = 0; k < fields.size(); ++k) {
            const int32_t no = int32_t(k);
            if (k) line += ',';
            line += JsonString(Cp1252::ToUtf8(fields[k].Name));
            line += ':';
            line += fields[k].IsBlob() ? BlobJson(table, rec, no) : FieldValueJson(fields, rec.data(), no);
        }
        out << line << "}\n";
        CheckWritten(out);
    });
}

// The rows of a table through a SELECT, for the CSV and SQL dumps.
void DumpRows(TFVDDiskDatabaseData& database, const std::string& table, const FvdOptions& o, std::ostream& out) {
    // Results are streamed, so rows are fetched as Next is called.
    FVDQuerySqlDatabase tables(database);
    TFVDSQLProcessor processor(tables);
    processor.SetStreamResults(true);
    // The UTF-8 table name goes through SqlName for the statement, which is then converted back to
    // Windows-1252 for the engine.
    const std::string name = SqlName(Cp1252::ToUtf8(table));
    processor.PrepareStatement(Cp1252::FromUtf8("SELECT * FROM " + name));
    TFVDSQLTable* result = processor.OpenQuery();
    // CSV output shows a header line unless --no-header was given.
    if (!o.dumpSql) {
        ResultPrinter printer(out, OutputMode::Csv, o.headers.value_or(true));
        printer.Result(*result);
        return;
    }
    std::string columns;
    for (const auto& f : result->Fields()) columns += (columns.empty() ? "" : ", ") + SqlName(Cp1252::ToUtf8(f.Name));
    // Each row becomes one INSERT that names every column, its values rendered by SqlLiteral.
    const std::string head = "INSERT INTO " + name + " (" + columns + ") VALUES (";
    TFVDVariant value;
    std::string line;
    while (result->Next()) {
        line = head;
        for (size_t k = 0; k < result->Fields().size(); ++k) {
            result->GetFieldValue(int(k), value);
            line += (k ? ", " : "") + SqlLiteral(CellOf(value, false));
        }
        line += ");\n";
        out << line;
        CheckWritten(out);
    }
}

int Dump(const FvdOptions& o, std::ostream& out, std::ostream& err) {
    const std::string& path = o.operands[0];
    TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
    OpenForReading(database, path, err);
    std::vector<std::string> names;
    for (size_t k = 1; k < o.operands.size(); ++k) names.push_back(Cp1252::FromUtf8(o.operands[k]));
    // With no table named, every table is dumped in the database's order; named tables are
    // converted from UTF-8 to Windows-1252 to match the stored names.
    if (names.empty()) names = database.TableNames();
    // --sql overrides any mode, and JSON is the default; TSV and table modes are refused before
    // any row is written.
    const OutputMode mode = o.dumpSql ? OutputMode::Json : o.mode.value_or(OutputMode::Json);
    if (mode == OutputMode::Tsv || mode == OutputMode::Table)
        throw Error(ErrorKind::Usage, "fvd dump écrit du JSON, du CSV (--csv) ou du SQL (--sql)");
    // Every CREATE comes before any INSERT, so reading the dump back creates all tables before
    // filling them.
    if (o.dumpSql) {
        // Every table's definition first, then the rows.
        for (const auto& name : names) {
            TableHandle table(database, name);
            for (const auto& s : SchemaStatements(*table)) out << s << "\n";
        }
    }
    bool first = true;
    for (const auto& name : names) {
        // In CSV, tables are separated by a CRLF, with none before the first table.
        if (mode == OutputMode::Csv && !first) out << "\r\n";
        first = false;
        if (mode == OutputMode::Json && !o.dumpSql) {
            TableHandle table(database, name);
            DumpJson(*table, out);
        } else {
            { TableHandle exists(database, name); }  // a missing table is named as such
            DumpRows(database, name, o, out);
        }
    }
    return kOk;
}

int Sql(const FvdOptions& o, std::ostream& out, std::ostream& err, const FvdConsole& console) {
    SqlSession session(o.operands[0], err);
    // Table output on a terminal and JSON otherwise, unless a mode was given.
    const OutputMode fallback = console.outTerminal ? OutputMode::Table : OutputMode::Json;
    ResultPrinter printer(out, o.mode.value_or(fallback), o.headers.value_or(true));
    if (o.operands.size() == 1) {
        // No statement and no input stream is a command-line error, which gives status 2.
        if (!console.in) throw CommandLineError("aucune instruction SQL donnée");
        return RunShell(session, printer, *console.in, console.inTerminal, out, err);
    }
    // Several operands are one text, so that a flagged dossier refuses them all or none.
    std::string text = o.operands[1];
    // Operands "A" and "B" become "A;\nB".
    for (size_t k = 2; k < o.operands.size(); ++k) text += ";\n" + o.operands[k];
    return session.Run(text, printer, err);
}

// Repairs done and problems left are both listed; any problem left gives status 1 and no summary
// line.
int Repair(const std::string& path, std::ostream& out) {
    TFVDDatabaseChecker checker(TFVDCollatingKeyComparer::Instance());
    TFVDCheckResult r = checker.Repair(path);
    for (const auto& done : r.Repairs) out << Cp1252::ToUtf8(done) << "\n";
    for (const auto& p : r.Problems) out << Cp1252::ToUtf8(p) << "\n";
    if (!r.Problems.empty()) {
        out << "réparation incomplète : " << r.Problems.size() << " problème(s) restent\n";
        return kProblems;
    }
    out << "réparé : " << r.TableCount << " tables, " << r.RecordCount << " lignes, " << r.PageCount << " pages\n";
    return kOk;
}

// Status 1 when any problem is found, after each one has been printed.
int Check(const std::string& path, std::ostream& out) {
    TFVDDatabaseChecker checker(TFVDCollatingKeyComparer::Instance());
    TFVDCheckResult r = checker.Check(path);
    for (const auto& p : r.Problems) out << Cp1252::ToUtf8(p) << "\n";
    if (!r.Problems.empty()) {
        out << r.Problems.size() << " problem(s) found\n";
        return kProblems;
    }
    out << "ok: " << r.TableCount << " tables, " << r.RecordCount << " rows, " << r.PageCount << " pages\n";
    return kOk;
}

// hint is appended to the refusal; an empty hint adds nothing.
void RefuseExisting(const std::string& path, const char* hint) {
    if (platform::Env::Default().FileExists(path))
        throw Error(ErrorKind::Usage, "le fichier « " + path + " » existe déjà ; il n'est pas remplacé" + hint);
}

// A stream that already failed keeps the error number of its failed write.
void FlushChecked(std::ostream& out) {
    // errno is cleared before the flush so CheckWritten sees only this flush's error; a stream
    // that already failed is not flushed.
    if (out) {
        errno = 0;
        out.flush();
    }
    CheckWritten(out);
}

// Each command needs its exact operand count, or at least one for dump and sql; a known command
// with a wrong count reports its own usage.
int Run(const FvdOptions& o, std::ostream& out, std::ostream& err, const FvdConsole& console) {
    const std::string& c = o.command;
    const size_t n = o.operands.size();
    if (c == "tables" && n == 1) return Tables(o.operands[0], out, err);
    if (c == "dump" && n >= 1) return Dump(o, out, err);
    if (c == "check" && n == 1) return Check(o.operands[0], out);
    if (c == "repair" && n == 1) return Repair(o.operands[0], out);
    if (c == "create" && n == 1) {
        RefuseExisting(o.operands[0], "");
        CreateEmptyDossier(o.operands[0]);
        return kOk;
    }
    if (c == "create-template" && n == 1) {
        // --force skips the existence check, and only for create-template.
        if (!o.force) RefuseExisting(o.operands[0], " (--force pour le remplacer)");
        CreateTemplateDossier(o.operands[0]);
        return kOk;
    }
    if (c == "sql" && n >= 1) return Sql(o, out, err, console);
    if (kCommandUsage.count(c)) throw CommandLineError(std::string("arguments incorrects pour « fvd ") + c + " »\n" + kCommandUsage.at(c));
    throw CommandLineError(c.empty() ? "commande manquante" : "commande inconnue « " + c + " »");
}

}  // namespace

int RunFvd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunFvd(args, out, err, FvdConsole{});
}

// A parse error prints a pointer to --help and returns 2 before anything runs.
int RunFvd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const FvdConsole& console) {
    FvdOptions o;
    try {
        o = ParseFvdOptions(args);
    } catch (const CommandLineError& e) {
        err << "fvd: " << e.what() << "\nEssayez « fvd --help ».\n";
        return kFailed;
    }
    int status = kOk;
    if (o.help) {
        const auto it = kCommandUsage.find(o.command);
        // Help for a known command prints its own usage, otherwise the general text.
        out << (it != kCommandUsage.end() ? it->second : kUsage);
    } else if (o.version) {
        out << "fvd (Fintrove) " FVD_TOOL_VERSION "\n";
    } else {
        try {
            status = Run(o, out, err, console);
            // The flush sits inside the try, so a failed write after a successful command still
            // becomes status 2.
            FlushChecked(out);
        } catch (const CommandLineError& e) {
            err << "fvd: " << e.what() << "\nEssayez « fvd --help ».\n";
            status = kFailed;
        } catch (const OutputError& e) {
            // Output that did not reach its destination is a failure, whatever the command did.
            err << "fvd: " << e.what() << "\n";
            status = kFailed;
        } catch (const std::exception& e) {
            // The dossier path prefixes the message whenever there is an operand.
            const std::string where = o.operands.empty() ? "" : o.operands[0] + " : ";
            err << "fvd: " << where << FailureText(e, o.verbose) << "\n";
            status = kFailed;
        }
        return status;
    }
    // Help and version output is flushed and checked too, and a failed write gives status 2.
    try {
        FlushChecked(out);
    } catch (const OutputError& e) {
        err << "fvd: " << e.what() << "\n";
        return kFailed;
    }
    return status;
}

}  // namespace fvd
