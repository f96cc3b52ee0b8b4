// A whole run of a small export (or of the demo) with the balance check, and its csv read back
// as sections of fields. The dossier, report and csv are removed with the fixture.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "migration/controle/ControleMigration.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ScriptedView.h"

namespace fvd::test {

using LigneCsv = std::vector<std::string>;
using SectionCsv = std::vector<LigneCsv>;   // its header first

// Splits the csv the check writes: sections separated by an empty line, ';' between fields,
// quoted fields with doubled quotes.
inline std::vector<SectionCsv> LitCsv(const std::string& path, bool* bom = nullptr) {
    std::string texte = LitFichier(path);
    const bool avecBom = texte.rfind("\xEF\xBB\xBF", 0) == 0;
    if (bom) *bom = avecBom;
    if (avecBom) texte.erase(0, 3);
    std::vector<SectionCsv> sections(1);
    LigneCsv ligne;
    std::string champ;
    bool guillemets = false;
    for (size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (guillemets) {
            if (c == '"' && i + 1 < texte.size() && texte[i + 1] == '"') champ += texte[++i];
            else if (c == '"') guillemets = false;
            else champ += c;
        } else if (c == '"') {
            guillemets = true;
        } else if (c == ';') {
            ligne.push_back(champ);
            champ.clear();
        } else if (c == '\r') {
        } else if (c == '\n') {
            ligne.push_back(champ);
            champ.clear();
            if (ligne.size() == 1 && ligne[0].empty()) sections.emplace_back();
            else sections.back().push_back(ligne);
            ligne.clear();
        } else {
            champ += c;
        }
    }
    return sections;
}

class RunControle {
public:
    explicit RunControle(const std::string& exportPath) : sDossier(CheminTemporaire("controle.fvd")) {
        ctx.dmBase = &dm;
        ctx.sNomFicMNY = "controle.mny";
        ctx.sNomFicFVD = sDossier;
        ctx.sNomFicLog = sDossier.substr(0, sDossier.size() - 4) + "_log.txt";
        ctx.sNomFicExportExistant = exportPath;
        view.choixClassification = 0;
    }
    ~RunControle() {
        std::error_code ignored;
        for (const std::string& f : {sDossier, ctx.sNomFicLog, NomFicControlePour(sDossier)})
            std::filesystem::remove(f, ignored);
    }
    void Lance() { LanceMigration(ctx, view); }
    std::vector<SectionCsv> Csv() { return LitCsv(ctx.sNomFicControle); }
    // The balance line of the account named so in the dossier (empty when none).
    LigneCsv Solde(const std::string& compte) {
        const auto sections = Csv();
        for (const auto& l : sections.at(0))
            if (!l.empty() && l[0] == compte) return l;
        return {};
    }

    std::string sDossier;
    TdmBase dm;   // the program's module, handed to the run
    TfMigration ctx;
    ScriptedView view;
};

}  // namespace fvd::test
