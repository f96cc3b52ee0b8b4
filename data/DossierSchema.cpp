/*
 * Builds the dossier schema once from compact text descriptions and answers name lookups on it.
 * ParseFields turns a field string into SchemaField records, Index turns an index description into
 * a SchemaIndex, Table bundles both, and BuildSchema lists the tables in a fixed order.
 * DossierSchema keeps the result in a function-local static, so parsing happens on the first call
 * and every returned reference or pointer stays valid for the rest of the program. Table, field
 * and index lookups compare names with strcasecmp, so case is ignored and the first match in
 * declaration order wins. A malformed description throws during that first call.
 */
#include "data/DossierSchema.h"

#include <sstream>
#include <stdexcept>
#include <strings.h>

namespace fvd {

namespace {

// Field lists are written compactly: "Name:Type" separated by blanks, where Type is
// I (Integer), SI (SmallInt), F (Float), S<n> (String of n), M (Memo), D (Date),
// DT (DateTime) or AI (AutoInc); a trailing "!" marks a required field.
std::vector<SchemaField> ParseFields(const char* text) {
    std::vector<SchemaField> fields;
    // Extraction with >> splits on any whitespace. The adjacent literals in BuildSchema each end
    // with a blank so that the last item of one piece never fuses with the first item of the next.
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        auto colon = item.find(':');
        // An item without a colon has no type and is rejected rather than skipped.
        if (colon == std::string::npos) throw std::logic_error("bad field " + item);
        SchemaField f;
        // The name is everything before the first colon and the type everything after it, so
        // "Pays:S40" gives name "Pays" and type "S40".
        f.sName = item.substr(0, colon);
        std::string type = item.substr(colon + 1);
        // The "!" is removed before the type is matched. "Code:S3!" therefore gives a required
        // String of size 3, and a lone "!" leaves an empty type that fails below.
        if (!type.empty() && type.back() == '!') { f.bRequired = true; type.pop_back(); }
        // Types are compared exactly and case-sensitively. "SI" must be tested before the S<n>
        // branch, because otherwise std::stoi("I") would throw std::invalid_argument. That
        // exception, like std::out_of_range for a huge size, also derives from std::logic_error. A
        // bare "S" has size 1 and falls through to the error.
        if (type == "I") f.type = SchemaFieldType::Integer;
        else if (type == "SI") f.type = SchemaFieldType::SmallInt;
        else if (type == "F") f.type = SchemaFieldType::Float;
        else if (type == "M") f.type = SchemaFieldType::Memo;
        else if (type == "D") f.type = SchemaFieldType::Date;
        else if (type == "DT") f.type = SchemaFieldType::DateTime;
        else if (type == "AI") f.type = SchemaFieldType::AutoInc;
        else if (type.size() > 1 && type[0] == 'S') { f.type = SchemaFieldType::String; f.iSize = std::stoi(type.substr(1)); }
        else throw std::logic_error("bad field type " + item);
        // Fields keep the order in which they are written.
        fields.push_back(f);
    }
    return fields;
}

// Index options: P primary, U unique, C case-insensitive, D descending.
SchemaIndex Index(const char* name, const char* fields, const char* options = "") {
    SchemaIndex idx;
    idx.sName = name;
    std::istringstream in(fields);
    std::string field;
    while (std::getline(in, field, ';')) idx.fields.push_back(field);
    // Option letters combine and are independent: "DC" sets descending and case-insensitive. "P"
    // alone leaves bUnique false, so "P" and "PU" differ only in that flag. The default empty
    // options give a plain non-unique index, and any other letter throws.
    for (const char* o = options; *o; ++o) {
        switch (*o) {
        case 'P': idx.bPrimary = true; break;
        case 'U': idx.bUnique = true; break;
        case 'C': idx.bCaseInsensitive = true; break;
        case 'D': idx.bDescending = true; break;
        default: throw std::logic_error("bad index option");
        }
    }
    return idx;
}

// The braces fill SchemaTable in its declaration order: name, fields, indexes.
SchemaTable Table(const char* name, const char* fields, std::vector<SchemaIndex> indexes) {
    return SchemaTable{name, ParseFields(fields), std::move(indexes)};
}

// The order of this list is the stable order that DossierSchema reports. A table may have no index
// at all, as Dossier has, or no required field.
std::vector<SchemaTable> BuildSchema() {
    return {
        Table("Dossier",
              "Nom:S30 Prenom:S30 Lib:S80 ID:I Adr1:S40 Adr2:S40 Adr3:S40 Cp:S10 Ville:S35 Tel:S15 Rmq:M "
              "Period:SI Devise:S3 Motpasse:S20 DtTransiEuro:D DtPassEuro:D DtCreat:DT DtModif:DT TmpOuv:I "
              "NbOuv:I DtSvg:DT NbSvg:I Ver:S5 Type:S1 Comp:SI Util:SI SavRecalc:SI SavReactu:SI "
              "SavCompact:SI SavRepair:SI SavInitPtr:SI Pays:S40",
              {}),
        Table("Devise", "Code:S3! Lib:S30 Abrev:S5 Symb:S20 Pays:S30 Zoneuro:S1 Nbdec:SI CodeISO:S3",
              {Index("idxPrimaryKey", "Code", "PU"), Index("I_Lib", "Lib"), Index("I_Abrev", "Abrev")}),
        Table("Changedv", "Devise1:S3! Devise2:S3! Dtmaj:D Cours:F",
              {Index("idxPrimaryKey", "Devise1;Devise2;Dtmaj", "PU")}),
        Table("Banque",
              "Code:I! Num:S5 Nom:S80 Guichet:S5 Abrev:S5 Adr1:S40 Adr2:S40 Adr3:S40 Cp:S10 Ville:S35 Tel:S15 "
              "Email:S80 URL:S128 Rmq:M IBAN:S4 SWIFT:S11 WebURL:S128 WebIdCpte:SI LogoBanque:S80 Pays:S40",
              {Index("idxPrimaryKey", "Code", "P"), Index("I_Nom", "Nom"), Index("I_Abrev", "Abrev")}),
        Table("Compte",
              "Code:I! Lib:S80 Abrev:S5 Intitule:S40 Adr1:S40 Adr2:S40 Adr3:S40 Cp:S10 Ville:S35 Codebqe:S5 "
              "NomBqe:S40 Guichetbqe:S5 Num:S42 Clerib:S2 Type:S1 Numchq1:I Numchq2:I Dtcreat:DT Dtmodif:DT "
              "Dtpoint:DT Nboper:I Nboperarch:I Dernecr:I Verrouille:SI Devise:S3 Paimnt:S20 Aff:SI "
              "Soldeinit:F Soldemin:F Soldemax:F Soldereel:F Soldebqe:F Debitdiff:SI Rmq:M Soldediff:F "
              "Classeur:I IBAN:S42 SWIFT:S11 WebURL:S128 WebId:S80 WebIdCpte:SI Numchq3:I NumChq4:I "
              "LogoBanque:S80 FiltreDef:I Nrfavori:SI Pays:S40 ExclTiersAuto:SI Soldearm:F",
              {Index("idxPrimaryKey", "Code", "P"), Index("I_NrFavori", "Nrfavori"), Index("I_Lib", "Lib"),
               Index("I_Abrev", "Abrev")}),
        Table("Portef",
              "Code:I! Lib:S80 Abrev:S5 Intitule:S40 Adr1:S40 Adr2:S40 Adr3:S40 Cp:S10 Ville:S35 Codebqe:S5 "
              "NomBqe:S40 Guichetbqe:S5 Num:S42 Clerib:S2 IBAN:S42 SWIFT:S11 Cpte:I Paimnt:S20 Verrouille:SI "
              "Devise:S3 Aff:SI Rmq:M WebURL:S128 WebId:S80 WebIdCpte:SI LogoBanque:S80 Dtcreat:DT "
              "Dtmodif:DT Pays:S40 Classeur:I Nrfavori:I",
              {Index("idxPrimaryKey", "Code", "P"), Index("I_Lib", "Lib"), Index("I_Abrev", "Abrev"),
               Index("I_NrFavori", "Nrfavori")}),
        Table("Rubrique", "Code:I! Lib:S80 Abrev:S5 Categ:S1 Affect:SI Nature:S80 Rmq:M RubParent:I Type:S1",
              {Index("idxPrimaryKey", "Code", "PU"), Index("I_RubParent", "RubParent", "C"),
               Index("I_Lib", "Lib"), Index("I_Abrev", "Abrev")}),
        Table("Classe", "Code:I! Lib:S80 Abrev:S5 Rmq:M",
              {Index("idxPrimaryKey", "Code", "PU"), Index("I_Lib", "Lib"), Index("I_Abrev", "Abrev")}),
        Table("Tiers",
              "Code:I! Lib:S80 Abrev:S5 Rub:I Adr1:S40 Adr2:S40 Adr3:S40 Cp:S10 Ville:S35 Tel:S15 Fax:S15 "
              "Email:S80 URL:S80 Rmq:M Region:S40 Pays:S40 Tel2:S15 Fax2:S15 Mobile:S15 NomBqe:S40 "
              "Codebqe:S5 Guichetbqe:S5 NumCpte:S42 Clerib:S2 Libre1:S30 Libre2:S30 Libre3:S30 IBAN:S42 "
              "SWIFT:S11",
              {Index("idxPrimaryKey", "Code", "PU"), Index("I_Lib", "Lib"), Index("I_Abrev", "Abrev")}),
        Table("Ecri",
              "Code:I! Cpte:I Nr:I Dt:D Genre:S1 Type:S1 Etat:S1 Devise:S3 Sens:S1 Mt:F Nrventil:I Ventil:I "
              "Paimnt:S20 Tiers:S80 Nature:M Dtpoint:D Dtdeb:D Mtdvd:F Arch:SI Numchq:S20 CodeTiers:I",
              {Index("idxPrimaryKey", "Code", "PU"), Index("I_Cptedtnrgenre", "Cpte;Dt;Nr;Genre", "C"),
               Index("I_CpteDtdebNrGenre", "Cpte;Dtdeb;Nr;Genre")}),
        // The lines of one split share Code and differ by Nr, so the unique key holds both.
        Table("Ventil", "Code:I! Nr:I Rubrique:I Sens:S1 Mt:F Nature:M Classe:I Mtdvd:F",
              {Index("idxPrimaryKey", "Code;Nr", "PU")}),
        Table("Ecridv", "Ecri:I! Devise:S3 Cours:F Mtdv:F", {Index("idxPrimaryKey", "Ecri", "PU")}),
        Table("Ventildv", "Ventil:I! Nr:I! Devise:S3 Cours:F Mtdv:F", {Index("idxPrimaryKey", "Ventil;Nr", "PU")}),
        Table("Viremnt", "EcriD:I EcriC:I",
              {Index("idxPrimaryKey", "EcriD", "PU"), Index("I_EcriC", "EcriC", "UC")}),
        Table("Echeanc",
              "Code:I Lib:S80 Etat:S1 Ecri:I Period:SI Dtfin:D Nbech:SI Dtech:D Rmq:M AutoSai:S1 TypeEcri:S1 "
              "MoisValid:I Emprunt:I Calcech:SI",
              {Index("idxPrimaryKey", "Code", "P"), Index("I_DtEchInv", "Dtech", "DC"), Index("I_DtEch", "Dtech", "C"),
               Index("I_Lib", "Lib")}),
        Table("Titre",
              "Code:I Lib:S80 Abrev:S5 Isin:S12 Type:SI Devise:S3 Rmq:M Mnemo:S6 Modemaj:SI Servmaj:S50 "
              "Typerechmaj:SI Placebmaj:S3 Codesuppmaj:S20 Devisemaj:S3 Forcurlmaj:SI URLmaj:S128 "
              "Coursmin:F Coursmax:F",
              {Index("idxPrimaryKey", "Code", "P"), Index("I_ISIN", "Isin"), Index("I_Lib", "Lib"),
               Index("I_Abrev", "Abrev")}),
        Table("Cours", "Titre:I Dtmaj:DT Mtouv:F Mtpluh:F Mtplub:F Mtclo:F Rmq:M",
              {Index("idxPrimaryKey", "Titre;Dtmaj", "P")}),
        Table("Titrehist",
              "Id:AI Titre:I Dt:DT Activ:S1 Ecri:I Genre:S1 Etat:S1 Sens:S1 Mtfrais:F Mtfraisdvt:F "
              "Mtfraisdvd:F Nbpart:F Mtpart:F Mtpartdvt:F Mtpartdvd:F Verrnbpart:SI Nature:M Portef:I",
              {Index("idxPrimaryKey", "Id", "P"), Index("I_Titre", "Titre"), Index("I_TitreDt", "Titre;Dt"),
               Index("I_Ecri", "Ecri", "U"), Index("I_Porteftitre", "Portef;Titre"),
               Index("I_Porteftitredt", "Portef;Titre;Dt;Ecri")}),
        Table("Porteftitr",
              "Portef:I Titre:I Mtfrais:F Pourcfrais:F Nbpartsinit:F Prixrevinit:F Rmq:M Nbparts:F Prixrev:F "
              "Mtcfrais:F Mtcrev:F Mtcdep:F Mtcdiv:F Mtccpn:F Nbpartsaj:F Nbpartsdim:F Nbpartsach:F "
              "Nbpartsven:F Mtcach:F Mtcven:F Mtcpmvrea:F Nboper:I Nboperarch:I Dtmodif:DT Dtcreat:DT Id:AI",
              {Index("idxPrimaryKey", "Portef;Titre", "P"), Index("I_Id", "Id", "U")}),
        Table("Param", "Code:S20! Type:S1 Lib:S80 Vn1:F", {Index("idxPrimaryKey", "Code", "PU")}),
    };
}

// Case folding is whatever strcasecmp does on the raw bytes, so accented letters are not
// guaranteed to match across case.
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// Linear search that returns a pointer into this table's fields, or nullptr when no name matches.
// For schema tables the pointer lives as long as the static schema.
const SchemaField* SchemaTable::FindField(const std::string& name) const {
    for (const auto& f : fields)
        if (SameName(f.sName, name)) return &f;
    return nullptr;
}

// Same search over the indexes. Index names repeat across tables (every table calls its key
// "idxPrimaryKey"), so the result depends on which table is asked.
const SchemaIndex* SchemaTable::FindIndex(const std::string& name) const {
    for (const auto& i : indexes)
        if (SameName(i.sName, name)) return &i;
    return nullptr;
}

// Initialising a function-local static is thread-safe. If BuildSchema throws, the static stays
// uninitialised and the next call tries again.
const std::vector<SchemaTable>& DossierSchema() {
    static const std::vector<SchemaTable> schema = BuildSchema();
    return schema;
}

// Walks the cached schema. The returned pointer never dangles because the schema is never
// destroyed before program exit.
const SchemaTable* FindSchemaTable(const std::string& name) {
    for (const auto& t : DossierSchema())
        if (SameName(t.sName, name)) return &t;
    return nullptr;
}

// Each row fills the Param fields Code, Type, Lib and Vn1 in that order. Type is left empty, and
// Vn1 holds the value: 1 for AFF_CONTREVALEUR, 0 for DER_CODE_RUB.
const std::vector<SchemaParamRow>& TemplateParamRows() {
    static const std::vector<SchemaParamRow> rows = {
        {"AFF_CONTREVALEUR", "", "Affichage de la contre-valeur", 1},
        {"DER_CODE_RUB", "", "Dernier code rubrique utilisé", 0},
    };
    return rows;
}

// Every enumerator has a case, so "?" is returned only for a value outside the enumeration, such
// as one produced by a cast.
const char* SchemaFieldTypeName(SchemaFieldType t) {
    switch (t) {
    case SchemaFieldType::Integer: return "Integer";
    case SchemaFieldType::SmallInt: return "SmallInt";
    case SchemaFieldType::Float: return "Float";
    case SchemaFieldType::String: return "String";
    case SchemaFieldType::Memo: return "Memo";
    case SchemaFieldType::Date: return "Date";
    case SchemaFieldType::DateTime: return "DateTime";
    case SchemaFieldType::AutoInc: return "AutoInc";
    }
    return "?";
}

}  // namespace fvd
