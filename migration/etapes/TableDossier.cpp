#include "migration/etapes/TableDossier.h"

#include <cmath>
#include <ctime>

#include "data/TdmBase.h"
#include "engine/access/components/Query.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/Variant.h"
#include "platform/LocalTime.h"

namespace fvd {

namespace {
constexpr const char* kIndexPrimaire = "idxPrimaryKey";
}  // namespace

std::unique_ptr<TFVDTable> OuvreTableDossier(const std::string& sTable) {
    auto table = std::make_unique<TFVDTable>("t" + sTable);
    table->SetDatabaseName(kDbnCible);
    table->SetTableName(sTable);
    table->SetIndexName(kIndexPrimaire);
    table->Open();
    return table;
}

IndexProvisoire::IndexProvisoire(TFVDTable& table, const std::string& sIndex) : FTable(table) {
    FTable.SetIndexName(sIndex);
}

IndexProvisoire::~IndexProvisoire() {
    try {
        FTable.SetIndexName(kIndexPrimaire);
    } catch (...) {
        // Unwinding already: the table is closed next and the first error is the one to show.
    }
}

bool NomPris(TFVDTable& table, const std::string& sIndex, const std::string& sNom) {
    IndexProvisoire index(table, sIndex);
    // An empty name is stored as null and looked up as the null key, which an earlier null
    // matches like any other equal key: the second nameless row is told apart by its handle.
    return table.FindKey({TexteCle(sNom)});
}

std::string NomLibreOuSuffixe(TFVDTable& table, const std::string& sIndex, const std::string& sNom,
                              int32_t handle) {
    if (!NomPris(table, sIndex, sNom)) return sNom;
    return sNom + " " + std::to_string(handle);
}

TFVDVariant TexteCle(const std::string& utf8) { return TFVDVariant::Ansi(Cp1252::FromUtf8(utf8)); }

TFVDVariant DateCle(double oleDate) {
    TFVDVariant v(bftDate);
    v.SetAsTDate(oleDate);
    return v;
}

bool CodeExiste(TFVDTable& table, int32_t code) { return table.FindKey({TFVDVariant::Int32(code)}); }

bool CodeExiste(TFVDTable& table, const std::string& code) {
    if (code.empty()) return false;
    return table.FindKey({TexteCle(code)});
}

double DateOuAn2000(double oleDateHeure) {
    // Compared as numbers: a corrupt far-future value must not overflow a day number.
    const double an2200 = double(DayNumberFromCivil(2200, 1, 1) - kDayNumberOf18991230);
    const double jour = std::trunc(oleDateHeure);
    if (jour >= an2200) return double(DayNumberFromCivil(2000, 1, 1) - kDayNumberOf18991230);
    return jour;
}

void ExecuteParamDerCode(const std::string& sTexte, const std::string& sParam, int32_t valeur) {
    TFVDQuery q("qMaj" + sParam);
    q.SetDatabaseName(kDbnCible);
    q.SetSQLText(sTexte);
    q.ParamByName(sParam).SetAsInteger(valeur);
    q.ExecSQL();
}

double MaintenantLocal() {
    const std::time_t t = std::time(nullptr);
    std::tm local = platform::LocalTime(t);
    const int32_t jour = DayNumberFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const double fraction = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
    return double(jour - kDayNumberOf18991230) + fraction;
}

double AujourdHuiLocal() { return std::floor(MaintenantLocal()); }

}  // namespace fvd
