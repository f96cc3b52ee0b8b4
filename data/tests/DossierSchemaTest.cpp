// The dossier schema: tables with their fields and keys, the types and index
// options that decide behaviour, the template's Param rows.
#include "data/DossierSchema.h"

#include <gtest/gtest.h>

#include <set>

using namespace fvd;

// Each case pins a table's field count and its first and last field names, so a field added,
// dropped or moved at either end shows up here.
TEST(DossierSchema, TablesHaveTheirFieldCountsAndKeyFields) {
    struct Case { const char* table; size_t fields; const char* firstField; const char* lastField; };
    const Case cases[] = {
        {"Dossier", 32, "Nom", "Pays"},       {"Devise", 8, "Code", "CodeISO"},
        {"Changedv", 4, "Devise1", "Cours"},  {"Banque", 20, "Code", "Pays"},
        {"Compte", 49, "Code", "Soldearm"},   {"Portef", 31, "Code", "Nrfavori"},
        {"Rubrique", 9, "Code", "Type"},      {"Classe", 4, "Code", "Rmq"},
        {"Tiers", 29, "Code", "SWIFT"},       {"Ecri", 21, "Code", "CodeTiers"},
        {"Ventil", 8, "Code", "Mtdvd"},       {"Ecridv", 4, "Ecri", "Mtdv"},
        {"Ventildv", 5, "Ventil", "Mtdv"},    {"Viremnt", 2, "EcriD", "EcriC"},
        {"Echeanc", 14, "Code", "Calcech"},   {"Titre", 18, "Code", "Coursmax"},
        {"Cours", 7, "Titre", "Rmq"},         {"Titrehist", 18, "Id", "Portef"},
        {"Porteftitr", 26, "Portef", "Id"},   {"Param", 4, "Code", "Vn1"},
    };
    // The schema holds exactly the listed tables: the 20 cases must match DossierSchema().size(),
    // so an extra table also fails.
    EXPECT_EQ(DossierSchema().size(), std::size(cases));
    for (const auto& c : cases) {
        const SchemaTable* t = FindSchemaTable(c.table);
        // ASSERT ends this test here, because the lines below dereference t.
        ASSERT_NE(t, nullptr) << c.table;
        EXPECT_EQ(t->fields.size(), c.fields) << c.table;
        EXPECT_EQ(t->fields.front().sName, c.firstField) << c.table;
        EXPECT_EQ(t->fields.back().sName, c.lastField) << c.table;
        std::set<std::string> names;
        // set::insert gives false in .second for a name already present, which flags a duplicate
        // field name in the table.
        for (const auto& f : t->fields) EXPECT_TRUE(names.insert(f.sName).second) << c.table << "." << f.sName;
        // Every field an index names must be a field of the same table.
        for (const auto& i : t->indexes)
            for (const auto& f : i.fields) EXPECT_NE(t->FindField(f), nullptr) << c.table << "." << i.sName;
    }
}

TEST(DossierSchema, TypesSizesAndIndexOptionsThatDecideBehaviour) {
    // Lookups ignore case, as 'banque', 'iban' and 'IDXPRIMARYKEY' below show; the two IBAN sizes
    // differ between tables.
    const SchemaTable* banque = FindSchemaTable("banque");
    ASSERT_NE(banque, nullptr);
    EXPECT_EQ(banque->FindField("IBAN")->iSize, 4);  // not 42 as in Compte
    EXPECT_EQ(FindSchemaTable("Compte")->FindField("iban")->iSize, 42);
    EXPECT_TRUE(FindSchemaTable("Devise")->FindField("Code")->bRequired);
    EXPECT_EQ(FindSchemaTable("Titrehist")->FindField("Id")->type, SchemaFieldType::AutoInc);
    EXPECT_EQ(FindSchemaTable("Cours")->FindField("Dtmaj")->type, SchemaFieldType::DateTime);

    // An index read in descending order and compared without case.
    const SchemaIndex* inv = FindSchemaTable("Echeanc")->FindIndex("I_DtEchInv");
    ASSERT_NE(inv, nullptr);
    EXPECT_TRUE(inv->bDescending);
    EXPECT_TRUE(inv->bCaseInsensitive);
    const SchemaIndex* ecric = FindSchemaTable("Viremnt")->FindIndex("I_EcriC");
    // Unique without being the primary key: two indexes can enforce uniqueness on one table.
    EXPECT_TRUE(ecric->bUnique && !ecric->bPrimary);
    const SchemaIndex* ventil = FindSchemaTable("Ventil")->FindIndex("idxPrimaryKey");
    EXPECT_EQ(ventil->fields, (std::vector<std::string>{"Code", "Nr"}));
    EXPECT_TRUE(FindSchemaTable("Ventildv")->FindField("Nr")->bRequired);
    // The Changedv key spans 3 of the table's 4 fields.
    EXPECT_EQ(FindSchemaTable("Changedv")->FindIndex("IDXPRIMARYKEY")->fields.size(), 3u);
}

TEST(DossierSchema, TemplateParamRows) {
    // The template carries exactly these two Param rows, in this order, and EUR as its currency.
    const auto& rows = TemplateParamRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sCode, "AFF_CONTREVALEUR");
    EXPECT_EQ(rows[1].sCode, "DER_CODE_RUB");
    EXPECT_STREQ(TemplateCurrency(), "EUR");
}
