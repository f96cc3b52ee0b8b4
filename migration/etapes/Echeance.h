// The calendar of Money bills: Money frequency to dossier period code, one period added to a
// date, and the next due date of a series. Pure functions on whole days (OLE day numbers:
// days since 1899-12-30), the time of day dropped; "today" is passed in so results are testable.
#pragma once

#include <cstdint>
#include <optional>

namespace fvd {

// Dossier period code 1..15 for a Money frequency, 0 when the dossier has no such period.
int PeriodeMoney(int frq, double cFrqInst);

// The date plus one step of the period: code 1..15 its step (months keep the day or take the
// month's last day); code 0 or less gives today; above 15 the date unchanged.
int32_t AvanceDate(int iPeriode, int32_t jour, int32_t aujourdhui);

// The first due date after the series' latest transaction (dtdernech), stepping from the bill's
// date; the bill's date when the series has no transaction yet. A step that makes no progress
// (period 0 or unknown) ends the search with today's date.
int32_t ProchaineEcheance(int32_t dt, std::optional<int32_t> dtdernech, int frq, double cFrqInst,
                          int32_t aujourdhui);

// Whole days of an OLE date (the time of day dropped), and back from a civil date.
int32_t JourOle(double dt);
int32_t JourOle(int annee, unsigned mois, unsigned jour);
int AnneeOle(int32_t jour);

// Today's date as an OLE day number, from the system clock.
int32_t AujourdhuiOle();

}  // namespace fvd
