// A real dossier for the investment, totals and currency steps: a copy of the template written
// beside the programs, opened as the run opens it (through the data module, "dbnCible"), with
// helpers to add rows and to read them back through the engine. The copy is removed with the
// fixture.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "data/TdmBase.h"
#include "engine/access/components/Database.h"
#include "engine/access/components/Query.h"
#include "engine/access/components/Table.h"
#include "engine/access/values/Variant.h"

namespace fvd::test {

using Valeurs = std::vector<std::pair<std::string, TFVDVariant>>;

inline TFVDVariant Txt(const char* s) { return TFVDVariant::Ansi(s); }
inline TFVDVariant Ent(int v) { return TFVDVariant::Int32(v); }
inline TFVDVariant Flt(double v) { return TFVDVariant::Double(v); }

class DossierInv {
public:
    DossierInv() {
        static int numero = 0;
        FChemin = (std::filesystem::temp_directory_path() /
                   ("fvdinv_" + std::to_string(::getpid()) + "_" + std::to_string(++numero) + ".fvd"))
                      .string();
        const std::string modele = std::string(FVD_BIN_DIR) + "/Fintrove9.fvm";
        if (!std::filesystem::exists(modele))
            throw std::runtime_error("template missing (build the fvd target): " + modele);
        std::filesystem::copy_file(modele, FChemin, std::filesystem::copy_options::overwrite_existing);
        FModule.OuvreBaseFVD(FChemin);
    }
    ~DossierInv() {
        FModule.FermeBaseFVD();
        std::error_code ignored;
        std::filesystem::remove(FChemin, ignored);
    }
    DossierInv(const DossierInv&) = delete;
    DossierInv& operator=(const DossierInv&) = delete;

    TFVDDatabase& Base() { return FModule.dbCible; }
    // For a run context: ctx.dmBase = &inv.Module().
    TdmBase& Module() { return FModule; }

    void Ajoute(const std::string& table, const Valeurs& valeurs) {
        TFVDTable t;
        Ouvre(t, table);
        t.Insert();
        for (const auto& [champ, v] : valeurs) t.FieldByName(champ).SetValue(v);
        t.Post();
    }

    // Every row of a table in primary-key order, each as field name -> value
    // text.
    std::vector<std::map<std::string, std::string>> Lignes(const std::string& table) {
        TFVDTable t;
        Ouvre(t, table);
        std::vector<std::map<std::string, std::string>> lignes;
        for (t.First(); !t.Eof(); t.Next()) {
            std::map<std::string, std::string> ligne;
            for (const auto& def : t.FieldDefs()) {
                TField& f = t.FieldByName(def.Name);
                ligne[def.Name] = f.IsNull() ? "<null>" : f.AsString();
            }
            lignes.push_back(ligne);
        }
        return lignes;
    }

    // The value of one field of the row whose primary key is `cle`.
    TFVDVariant Valeur(const std::string& table, const std::vector<TFVDVariant>& cle, const std::string& champ) {
        TFVDTable t;
        Ouvre(t, table);
        if (!t.FindKey(cle)) {
            ADD_FAILURE() << "no row in " << table;
            return TFVDVariant();
        }
        return t.FieldByName(champ).Value();
    }

    // The first row whose field `champ` equals `valeur`, as field name -> stored
    // value; empty when there is none.
    std::map<std::string, TFVDVariant> Ligne(const std::string& table, const std::string& champ,
                                             const TFVDVariant& valeur) {
        TFVDTable t;
        Ouvre(t, table);
        std::map<std::string, TFVDVariant> ligne;
        if (!t.Locate(champ, {valeur})) return ligne;
        for (const auto& def : t.FieldDefs()) ligne[def.Name] = t.FieldByName(def.Name).Value();
        return ligne;
    }

    int64_t NbLignes(const std::string& table) {
        TFVDTable t;
        Ouvre(t, table);
        return t.RecordCount();
    }

private:
    static void Ouvre(TFVDTable& t, const std::string& table) {
        t.SetDatabaseName("dbnCible");
        t.SetTableName(table);
        t.SetIndexName("idxPrimaryKey");
        t.Open();
    }

    TdmBase FModule;  // the run's data module, which holds the dossier connection
    std::string FChemin;
};

}  // namespace fvd::test
