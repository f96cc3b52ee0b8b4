/*
 * Converts between OLE day numbers and civil dates through std::chrono, maps a Money frequency to
 * a dossier period code, steps a date by one period and finds a series' next due date.
 * ProchaineEcheance takes the period once from PeriodeMoney, then calls AvanceDate until the date
 * passes the latest transaction; month steps go through AjouteMois, which clamps the day. Nothing
 * is shared between calls, and only AujourdhuiOle reads the clock.
 */
#include "migration/etapes/Echeance.h"

#include <chrono>
#include <cmath>

namespace fvd {

namespace {

using namespace std::chrono;

// Day 0 of the numbering; Civil and Jour are offsets from it in each direction.
constexpr sys_days kOrigineOle = sys_days{year{1899} / December / 30};

year_month_day Civil(int32_t jour) { return year_month_day{kOrigineOle + days{jour}}; }

int32_t Jour(const year_month_day& ymd) {
    return static_cast<int32_t>((sys_days{ymd} - kOrigineOle).count());
}

// Months added keeping the day, or the last day of the target month when it has fewer days.
int32_t AjouteMois(int32_t jour, int mois) {
    const year_month_day d = Civil(jour);
    const year_month cible = year_month{d.year(), d.month()} + months{mois};
    const year_month_day_last dernier{cible.year(), month_day_last{cible.month()}};
    // Example: 31 January 2023 plus one month targets February 2023, whose last day is 28, so the
    // result is 28 February.
    const day j = d.day() <= dernier.day() ? d.day() : dernier.day();
    return Jour(year_month_day{cible.year(), cible.month(), j});
}

}  // namespace

int PeriodeMoney(int frq, double cFrqInst) {
    // The comparisons on cFrqInst are exact, so a value other than the ones listed takes the
    // case's last return; an unknown frq gives 0, which AvanceDate turns into today.
    switch (frq) {
    case 1:
        return 1;
    case 2:
        if (cFrqInst == 0.5) return 3;
        if (cFrqInst == 0.25) return 4;
        return 2;
    case 3:
        if (cFrqInst == 0.25) return 9;
        if (cFrqInst == 0.5) return 5;
        if (cFrqInst == 2.0) return 3;
        return 4;
    case 4:
        return 6;
    case 5:
        return (cFrqInst == 0.5 || cFrqInst == 2.0) ? 7 : 8;
    default:
        return 0;
    }
}

int32_t AvanceDate(int iPeriode, int32_t jour, int32_t aujourdhui) {
    // Period 0 ignores jour; in ProchaineEcheance a second step then gives today again, which is
    // no progress and ends the loop.
    if (iPeriode <= 0) return aujourdhui;
    switch (iPeriode) {
    case 1: return jour + 1;
    case 2: return jour + 7;
    case 3: return jour + 14;
    case 4: return AjouteMois(jour, 1);
    case 5: return AjouteMois(jour, 2);
    case 6: return AjouteMois(jour, 3);
    case 7: return AjouteMois(jour, 6);
    case 8: return AjouteMois(jour, 12);
    case 9: return AjouteMois(jour, 4);
    case 10: return jour + 21;
    case 11: return jour + 28;
    case 12: return jour + 35;
    case 13: return jour + 42;
    case 14: return AjouteMois(jour, 5);
    case 15: return AjouteMois(jour, 24);
    default: return jour;
    }
}

int32_t ProchaineEcheance(int32_t dt, std::optional<int32_t> dtdernech, int frq, double cFrqInst,
                          int32_t aujourdhui) {
    if (!dtdernech) return dt;
    const int periode = PeriodeMoney(frq, cFrqInst);
    int32_t a = dt;
    // The loop runs while the latest transaction is on or after the candidate, so the result is
    // strictly after it: dt 100, dtdernech 107, period 2 gives 100, 107, 114 and returns 114.
    while (*dtdernech >= a) {
        const int32_t suivant = AvanceDate(periode, a, aujourdhui);
        if (suivant <= a) return aujourdhui;   // no progress: the series cannot be stepped
        a = suivant;
    }
    return a;
}

int32_t JourOle(double dt) { return static_cast<int32_t>(std::floor(dt)); }

int32_t JourOle(int annee, unsigned mois, unsigned jour) {
    return Jour(year_month_day{year{annee}, month{mois}, day{jour}});
}

int AnneeOle(int32_t jour) { return static_cast<int>(Civil(jour).year()); }

int32_t AujourdhuiOle() {
    // The day comes from system_clock, which counts UTC time, so near midnight it can differ from
    // the local date.
    return static_cast<int32_t>((floor<days>(system_clock::now()) - kOrigineOle).count());
}

}  // namespace fvd
