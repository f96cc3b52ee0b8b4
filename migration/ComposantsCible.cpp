/*
 * Builds the target dossier's components and today's date values: tables opened on their
 * primary-key index, queries bound to the target base, and local dates as day counts from the day
 * kDayNumberOf18991230 names.
 */
#include "migration/ComposantsCible.h"

#include <chrono>
#include <ctime>

#include "engine/access/DateTimeValues.h"

namespace fvd {

std::unique_ptr<TFVDTable> OuvreTableCible(const std::string& sTable) {
    auto t = std::make_unique<TFVDTable>("t" + sTable);
    t->SetDatabaseName(kBaseCible);
    t->SetTableName(sTable);
    t->SetIndexName("idxPrimaryKey");
    t->Open();
    return t;
}

// The query is returned unopened, with only its base and text set.
std::unique_ptr<TFVDQuery> RequeteCible(const std::string& sNom, const std::string& sTexte) {
    auto q = std::make_unique<TFVDQuery>(sNom);
    q->SetDatabaseName(kBaseCible);
    q->SetSQLText(sTexte);
    return q;
}

namespace {

// The local wall clock, as the user reads it.
std::tm HeureLocale() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

double DateDuJour() {
    const std::tm t = HeureLocale();
    // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1.
    return double(DayNumberFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) - kDayNumberOf18991230);
}

double MaintenantDateHeure() {
    const std::tm t = HeureLocale();
    // The clock time in milliseconds over kMsPerDay becomes the fraction after the day number.
    return DateDuJour() + double(MsFromClock(t.tm_hour, t.tm_min, t.tm_sec)) / kMsPerDay;
}

}  // namespace fvd
