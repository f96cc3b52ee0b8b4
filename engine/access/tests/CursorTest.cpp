// Cursors over a dossier table: key searches on a three-field key, filters, ranges, index
// switching, and the insert / edit / post / delete protocol with its result codes, including
// a refused duplicate key and batch updates undone on cancel.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "engine/access/cursors/LocalCursor.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// Exchange rates shaped like the dossier's Changedv: a primary key over two currencies and
// a date, a label index.
std::vector<TFVDFieldDef> RateFields() {
    // Insert and the readers below address fields by position: 0 Devise1, 1 Devise2, 2 Dtcours, 3
    // Taux, 4 Lib, 5 Memo.
    return {TestFieldDef("Devise1", aftString, bftVarchar, 3), TestFieldDef("Devise2", aftString, bftVarchar, 3),
            TestFieldDef("Dtcours", aftDate, bftDate), TestFieldDef("Taux", aftDouble, bftDouble),
            TestFieldDef("Lib", aftString, bftVarchar, 30), TestFieldDef("Memo", aftMemo, bftClob)};
}

// The pair's position p feeds RateOf, so each pair gets rates of its own.
const char* const kPairs[][2] = {{"USD", "EUR"}, {"EUR", "USD"}, {"GBP", "EUR"}, {"USD", "JPY"}};
// The fixture table holds four pairs over sixty days, that is 240 rows.
constexpr int kDays = 60;

// The rate is unique to each pair and day: for example RateOf(2, 17) = 1 + 2 + 0.017 = 3.017.
// Since day stays below 1000, the rate alone identifies a row.
double RateOf(int pair, int day) { return 1.0 + pair + day / 1000.0; }

// RatesDossier is a dossier file in a scratch directory with one table, Changedv. It has a unique
// key over the two currencies and the date, plus the I_Lib index over Lib, and is filled with all
// 240 rates through cur.
struct RatesDossier {
    ScratchDir dir;
    TFVDDiskDatabaseData db;
    std::unique_ptr<TFVDLocalCursor> cur;

    RatesDossier() {
        db.CreateDatabase(dir.File("rates.fvd"));
        // idxPrimaryKey is declared unique, which is what refuses the duplicate key later on.
        // I_Lib is the second index, hence IndexID 1.
        db.CreateTable("Changedv", RateFields(),
                       {TestIndex("idxPrimaryKey", {"Devise1", "Devise2", "Dtcours"}, true),
                        TestIndex("I_Lib", {"Lib"}, false, true)});
        cur = Open();
        // Inserted day by day, pairs interleaved, so storage order is not key order.
        for (int day = kDays - 1; day >= 0; --day)
            for (int p = 0; p < 4; ++p) EXPECT_EQ(Insert(*cur, kPairs[p][0], kPairs[p][1], day, RateOf(p, day)), crOK);
    }
    std::unique_ptr<TFVDLocalCursor> Open() {
        // The table was created as "Changedv" but is opened as "changedv", so the table name
        // matches in any case.
        auto c = std::make_unique<TFVDLocalCursor>(db, "changedv");
        c->OpenTable();
        return c;
    }
    int Insert(TFVDLocalCursor& c, const std::string& d1, const std::string& d2, int day, double taux,
               const std::string& memo = "") {
        // Insert follows the cursor's insert protocol: allocate a buffer, initialise it as a new
        // record, set the fields, then post with the insert flag. A refused post is cancelled on
        // the same buffer before its code is returned.
        auto buf = c.AllocateRecordBuffer();
        c.InternalInitRecord(buf.data(), true);
        c.SetFieldValue(buf.data(), 0, TFVDVariant::Ansi(d1));
        c.SetFieldValue(buf.data(), 1, TFVDVariant::Ansi(d2));
        c.SetFieldValue(buf.data(), 2, DayValue(day));
        c.SetFieldValue(buf.data(), 3, TFVDVariant::Double(taux));
        // The label's case alternates with the day's parity and its number is day * 7 % 50. Day 2
        // gives "TAUX 14", and so does day 52, since 364 % 50 = 14; day 9 gives "taux 13".
        c.SetFieldValue(buf.data(), 4, TFVDVariant::Ansi((day % 2 ? "taux " : "TAUX ") + std::to_string(day * 7 % 50)));
        // The memo is set only when one is given. Otherwise field 5 keeps the value
        // InternalInitRecord gave it.
        if (!memo.empty()) c.SetBlobValue(buf.data(), 5, std::vector<uint8_t>(memo.begin(), memo.end()));
        const int result = c.InternalPost(buf.data(), true);
        if (result != crOK) c.InternalCancel(buf.data(), true);
        return result;
    }
    // DayValue uses 28-day months from 2006-01-01, so dates rise with the day number. Day 27 is
    // 2006-01-28, day 28 is 2006-02-01, and day 59 is 2006-03-04.
    static TFVDVariant DayValue(int day) { return TFVDVariant::Date(2006, 1 + day / 28, 1 + day % 28); }
};

std::string Text(TFVDLocalCursor& c, const std::vector<uint8_t>& buf, int field) {
    TFVDVariant v;
    c.GetFieldValue(buf.data(), field, v);
    // A null field reads as the empty string.
    return v.IsNull() ? "" : v.AsAnsiString();
}

double Taux(TFVDLocalCursor& c, const std::vector<uint8_t>& buf) {
    TFVDVariant v;
    c.GetFieldValue(buf.data(), 3, v);
    return v.AsDouble();
}

// The rows of the view in order, as "D1/D2 taux", walking forward or backward.
std::vector<std::string> Walk(TFVDLocalCursor& c, bool forward = true) {
    std::vector<std::string> rows;
    auto buf = c.AllocateRecordBuffer();
    if (forward) c.InternalFirst();
    else c.InternalLast();
    while (c.GetRecordBuffer(buf.data(), forward ? grmNext : grmPrior) == grrOK)
        rows.push_back(Text(c, buf, 0) + "/" + Text(c, buf, 1) + " " + std::to_string(Taux(c, buf)));
    if (!forward) std::reverse(rows.begin(), rows.end());
    return rows;
}

}  // namespace

TEST(Cursor, FindKeyOnAThreeFieldKeyFindsOnlyThatDatesRow) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    auto buf = c.AllocateRecordBuffer();
    // FindKey needs an active index; without one it fails with 20258. The index name itself
    // matches in any case.
    EXPECT_EQ(NativeCodeOf([&] { c.FindKey({TFVDVariant::Ansi("USD")}); }), 20258) << "no active index";
    c.SetIndexName("IDXPRIMARYKEY");

    struct Case {
        const char* d1;
        const char* d2;
        int day;  // -1: search on the currencies only
        bool found;
        double taux;
    };
    const Case cases[] = {
        {"USD", "EUR", 17, true, RateOf(0, 17)},
        {"EUR", "USD", 17, true, RateOf(1, 17)},
        {"USD", "JPY", 0, true, RateOf(3, 0)},
        {"USD", "EUR", -1, true, RateOf(0, 0)},  // the first date in key order
        {"USD", "EUR", kDays, false, 0},
        {"EUR", "GBP", 3, false, 0},
        {"usd", "EUR", 3, false, 0},  // the key is case-sensitive
    };
    for (const auto& k : cases) {
        // Each case starts from GBP/EUR of day 5, so a failed search can be checked against that
        // position.
        ASSERT_EQ(c.FindKey({TFVDVariant::Ansi("GBP"), TFVDVariant::Ansi("EUR"), RatesDossier::DayValue(5)}), true);
        const TFVDPageItemID before = c.CurrentRecordID();
        std::vector<TFVDVariant> key = {TFVDVariant::Ansi(k.d1), TFVDVariant::Ansi(k.d2)};
        // Without a date the key covers only the two leading fields. It then lands on the pair's
        // first row in key order, day 0.
        if (k.day >= 0) key.push_back(RatesDossier::DayValue(k.day));
        EXPECT_EQ(c.FindKey(key), k.found) << k.d1 << k.d2 << k.day;
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
        if (k.found) {
            EXPECT_EQ(Text(c, buf, 0), k.d1);
            EXPECT_EQ(Text(c, buf, 1), k.d2);
            EXPECT_DOUBLE_EQ(Taux(c, buf), k.taux) << k.d1 << k.d2 << k.day;
        } else {
            EXPECT_EQ(c.CurrentRecordID(), before) << "a failed search leaves the position";
        }
    }
    // Nearest: the first key at or after a missing one; the next one from there.
    ASSERT_TRUE(c.FindNearest({TFVDVariant::Ansi("GBP"), TFVDVariant::Ansi("ZZZ")}));
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
    EXPECT_EQ(Text(c, buf, 0) + Text(c, buf, 1), "USDEUR");
    EXPECT_FALSE(c.FindNearest({TFVDVariant::Ansi("ZZZ")}));
}

TEST(Cursor, AFilterRestrictsNavigationCountAndNumbers) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    c.SetIndexName("idxPrimaryKey");
    // Under the pair filter the view holds 60 rows in date order, and row i of the walk is day i.
    c.ActivateFilters("Devise1 = 'USD' and Devise2 = 'EUR'");
    EXPECT_EQ(c.GetRecordCount(), kDays);
    auto forward = Walk(c), backward = Walk(c, false);
    ASSERT_EQ(forward.size(), size_t(kDays));
    EXPECT_EQ(forward, backward);
    for (int day = 0; day < kDays; ++day)
        EXPECT_EQ(forward[size_t(day)], "USD/EUR " + std::to_string(RateOf(0, day))) << "index order by date";

    // Record numbers count in the view.
    ASSERT_TRUE(c.SetRecNo(10));
    EXPECT_EQ(c.GetRecNo(), 10);
    auto buf = c.AllocateRecordBuffer();
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
    EXPECT_DOUBLE_EQ(Taux(c, buf), RateOf(0, 9));

    // A row posted through another cursor joins the view.
    auto other = d.Open();
    // The new row of day 65 (2006-03-10) passes the filter. The live view grows to 61 rows and
    // sorts it last, as the latest date.
    ASSERT_EQ(d.Insert(*other, "USD", "EUR", kDays + 5, 9.5), crOK);
    EXPECT_EQ(c.GetRecordCount(), kDays + 1);
    EXPECT_EQ(Walk(c).back(), "USD/EUR " + std::to_string(9.5));

    // Nothing matches: an empty view in both directions.
    c.ActivateFilters("Devise1 = 'CHF'");
    EXPECT_EQ(c.GetRecordCount(), 0);
    c.InternalLast();
    // With nothing in the view, a backward read from the end gives BOF and a forward read from the
    // start gives EOF.
    EXPECT_EQ(c.GetRecordBuffer(buf.data(), grmPrior), grrBOF);
    c.InternalFirst();
    EXPECT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrEOF);

    // An unknown field fails when the filter is set, and the previous filter stays.
    EXPECT_ANY_THROW(c.ActivateFilters("Devise9 = 'USD'"));
    EXPECT_EQ(c.GetRecordCount(), 0);
    c.DeactivateFilters();
    EXPECT_EQ(c.GetRecordCount(), 4 * kDays + 1);
}

TEST(Cursor, RangesBoundTheActiveIndex) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    c.SetIndexName("idxPrimaryKey");
    struct Case {
        std::vector<TFVDVariant> start;
        bool startExclusive;
        std::vector<TFVDVariant> end;
        bool endExclusive;
        int64_t count;
    };
    const auto usd = TFVDVariant::Ansi("USD"), eur = TFVDVariant::Ansi("EUR");
    // Bounds are partial keys on the active index. Days 10 to 19 inclusive give 10 rows, or 8 with
    // both ends exclusive. An empty end leaves no upper bound, so {USD} gives USD/EUR and USD/JPY,
    // 120 rows. An empty start with end {EUR} keeps only EUR/USD.
    const Case cases[] = {
        {{usd, eur}, false, {usd, eur}, false, kDays},
        {{usd, eur, RatesDossier::DayValue(10)}, false, {usd, eur, RatesDossier::DayValue(19)}, false, 10},
        {{usd, eur, RatesDossier::DayValue(10)}, true, {usd, eur, RatesDossier::DayValue(19)}, true, 8},
        {{usd}, false, {}, false, 2 * kDays},
        {{}, false, {eur}, false, kDays},
        {{usd}, false, {eur}, false, 0},  // start above end
    };
    for (const auto& k : cases) {
        c.ApplyRange(k.start, k.startExclusive, k.end, k.endExclusive);
        EXPECT_EQ(c.GetRecordCount(), k.count);
        // The count and the walk must agree for every range.
        EXPECT_EQ(int64_t(Walk(c).size()), k.count);
    }
    c.ResetRange();
    EXPECT_EQ(c.GetRecordCount(), 4 * kDays);
}

TEST(Cursor, SwitchingIndexesChangesTheOrderAndBack) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    auto order = [&](int field) {
        std::vector<std::string> values;
        auto buf = c.AllocateRecordBuffer();
        c.InternalFirst();
        while (c.GetRecordBuffer(buf.data(), grmNext) == grrOK) values.push_back(Text(c, buf, field));
        return values;
    };
    // Labels alternate in case by day, so their I_Lib order is checked on upper-cased copies.
    auto upper = [](std::string s) {
        for (auto& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    c.SetIndexName("I_Lib");
    EXPECT_EQ(c.IndexID(), 1);
    auto labels = order(4);
    ASSERT_EQ(labels.size(), size_t(4 * kDays));
    for (size_t i = 1; i < labels.size(); ++i) ASSERT_LE(upper(labels[i - 1]), upper(labels[i]));

    c.SetIndexName("idxPrimaryKey");
    auto first = order(0);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_EQ(first.front(), "EUR");

    // With no index the cursor walks storage order, whose first row is USD/EUR of day 59. An
    // unknown index name also leaves no index active, without throwing here.
    c.SetIndexName("");
    EXPECT_EQ(c.IndexID(), -1);
    EXPECT_EQ(order(0).front(), "USD") << "storage order: the first row inserted";
    c.SetIndexName("NoSuchIndex");
    EXPECT_EQ(c.IndexID(), -1);

    // Record numbers in either order: the n-th record read is record number n.
    for (const char* index : {"", "I_Lib"}) {
        c.SetIndexName(index);
        auto buf = c.AllocateRecordBuffer();
        c.InternalFirst();
        std::vector<TFVDPageItemID> ids;
        while (c.GetRecordBuffer(buf.data(), grmNext) == grrOK) ids.push_back(c.CurrentRecordID());
        for (int64_t n : {int64_t(1), int64_t(100), int64_t(4 * kDays)}) {
            ASSERT_TRUE(c.SetRecNo(n)) << index << n;
            EXPECT_EQ(c.CurrentRecordID(), ids[size_t(n - 1)]) << index << n;
            EXPECT_EQ(c.GetRecNo(), n) << index << n;
        }
        EXPECT_FALSE(c.SetRecNo(4 * kDays + 1));
    }
}

TEST(Cursor, PostEditAndDeleteAnswerTheirResultCodes) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    c.SetIndexName("idxPrimaryKey");
    const int64_t rows = c.GetRecordCount();

    // A duplicate key is refused inside the constraint check; nothing of it is stored.
    EXPECT_EQ(d.Insert(c, "USD", "EUR", 4, 42.0, "memo of a refused row"), crConstraintViolated);
    EXPECT_EQ(c.LastErrorMessage(),
              "Primary Key constraint 'idxPrimaryKey' violated. Duplicate found. - Native error: 30319");
    EXPECT_EQ(c.GetRecordCount(), rows);
    ASSERT_TRUE(c.FindKey({TFVDVariant::Ansi("USD"), TFVDVariant::Ansi("EUR"), RatesDossier::DayValue(4)}));
    auto buf = c.AllocateRecordBuffer();
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
    EXPECT_DOUBLE_EQ(Taux(c, buf), RateOf(0, 4));

    // A row with a memo, posted, read back, edited.
    ASSERT_EQ(d.Insert(c, "CHF", "EUR", 1, 0.6, std::string(300000, 'm')), crOK);
    // CHF is the only Devise1 with that value, so the one-field key lands on the row just posted,
    // with its whole 300000-byte memo.
    ASSERT_TRUE(c.FindKey({TFVDVariant::Ansi("CHF")}));
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
    EXPECT_EQ(c.GetBlobValue(buf.data(), 5), std::vector<uint8_t>(300000, 'm'));
    // preEdit is the record image before the edit. Posting with the insert flag false and that old
    // image writes the edit over it.
    auto preEdit = buf;
    ASSERT_EQ(c.InternalEdit(), crOK);
    c.SetFieldValue(buf.data(), 3, TFVDVariant::Double(0.65));
    c.SetBlobValue(buf.data(), 5, {'n', 'e', 'w'});
    ASSERT_EQ(c.InternalPost(buf.data(), false, preEdit.data()), crOK);

    // Another cursor changed it meanwhile: -4, and the edited values stay in the buffer.
    auto other = d.Open();
    other->SetIndexName("idxPrimaryKey");
    ASSERT_TRUE(other->FindKey({TFVDVariant::Ansi("CHF")}));
    auto theirs = other->AllocateRecordBuffer();
    ASSERT_EQ(other->GetRecordBuffer(theirs.data(), grmCurrent), grrOK);
    EXPECT_EQ(Text(*other, theirs, 5), "new");
    // stale is the image both cursors start from. Once the other cursor has posted over it, a post
    // against the same image is refused and the buffer keeps the 0.8 set in it.
    auto stale = theirs;
    auto mine = theirs;
    other->SetFieldValue(theirs.data(), 3, TFVDVariant::Double(0.7));
    ASSERT_EQ(other->InternalPost(theirs.data(), false, stale.data()), crOK);
    c.SetFieldValue(mine.data(), 3, TFVDVariant::Double(0.8));
    EXPECT_EQ(c.InternalPost(mine.data(), false, stale.data()), crRecordChanged);
    EXPECT_DOUBLE_EQ(Taux(c, mine), 0.8);

    // Deleting an out-of-date image: -5; the current one: done; again: -7; editing it: -6.
    EXPECT_EQ(c.InternalDelete(stale.data()), crRecordChangedOnDelete);
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
    EXPECT_EQ(c.InternalDelete(buf.data()), crOK);
    EXPECT_EQ(c.InternalDelete(buf.data()), crRecordDeletedOnDelete);
    EXPECT_EQ(c.InternalPost(buf.data(), false, buf.data()), crRecordDeleted);
    EXPECT_FALSE(c.FindKey({TFVDVariant::Ansi("CHF")}));
    EXPECT_EQ(c.GetRecordCount(), rows);
}

TEST(Cursor, BatchUpdatesAreWrittenTogetherOrUndone) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    const int64_t rows = c.GetRecordCount();
    // Rows inserted during a batch are already visible (rows + 5), and cancelling the batch
    // removes them again.
    c.BeginBatchUpdate();
    for (int day = 0; day < 5; ++day) ASSERT_EQ(d.Insert(c, "CHF", "EUR", day, 0.6), crOK);
    EXPECT_EQ(c.GetRecordCount(), rows + 5);
    c.CancelBatchUpdate();
    EXPECT_EQ(c.GetRecordCount(), rows);
    c.SetIndexName("idxPrimaryKey");
    EXPECT_FALSE(c.FindKey({TFVDVariant::Ansi("CHF")}));
    EXPECT_EQ(Walk(c).size(), size_t(rows));

    c.BeginBatchUpdate();
    for (int day = 0; day < 5; ++day) ASSERT_EQ(d.Insert(c, "CHF", "EUR", day, 0.6), crOK);
    // EndBatchUpdate writes the rows. Closing and reopening the dossier file shows them stored.
    c.EndBatchUpdate();
    // The cursor is freed before the database is closed, and a new one is opened after the reopen.
    d.cur.reset();
    d.db.CloseDatabase();
    d.db.OpenDatabase(d.dir.File("rates.fvd"));
    auto back = d.Open();
    EXPECT_EQ(back->GetRecordCount(), rows + 5);
}

TEST(Cursor, FilteredViewsMatchTheRowsTheFilterAcceptsInEveryOrder) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    struct Case {
        const char* filter;
        std::function<bool(const std::string& d1, const std::string& d2, double taux)> accepts;
    };
    // Each filter comes with the same test written as a predicate. The expected rows are the
    // unfiltered walk kept by the predicate, so they are also in that index's order. "usd" in
    // lower case matches nothing, because filter values are compared with case.
    const Case cases[] = {
        {"Devise1 = 'USD' and Devise2 = 'EUR'", [](auto& a, auto& b, double) { return a == "USD" && b == "EUR"; }},
        {"Devise2 = 'EUR' and Taux > 3.03", [](auto&, auto& b, double t) { return b == "EUR" && t > 3.03; }},
        {"Devise1 = 'USD' or Devise1 = 'GBP'", [](auto& a, auto&, double) { return a == "USD" || a == "GBP"; }},
        {"Devise1 = 'usd'", [](auto&, auto&, double) { return false; }},
        {"Devise1 = 'EUR' and Devise2 = 'USD' and Taux < 2.01", [](auto& a, auto& b, double t) {
             return a == "EUR" && b == "USD" && t < 2.01;
         }},
    };
    // Every filter is checked in storage order, label order and key order.
    for (const char* index : {"", "I_Lib", "idxPrimaryKey"}) {
        c.SetIndexName(index);
        c.DeactivateFilters();
        const auto all = Walk(c);
        for (const auto& k : cases) {
            std::vector<std::string> expected;
            for (const auto& row : all) {
                // The walk's rows read "D1/D2 taux": characters 0-2 are Devise1, 4-6 are Devise2,
                // and the rate starts at 8.
                const std::string d1 = row.substr(0, 3), d2 = row.substr(4, 3);
                if (k.accepts(d1, d2, std::stod(row.substr(8)))) expected.push_back(row);
            }
            c.ActivateFilters(k.filter);
            EXPECT_EQ(Walk(c), expected) << k.filter << " on index '" << index << "'";
            EXPECT_EQ(Walk(c, false), expected) << k.filter << " backward on index '" << index << "'";
            EXPECT_EQ(c.GetRecordCount(), int64_t(expected.size())) << k.filter;
        }
    }
}

TEST(Cursor, NavigationGoesOnPastARecordDeletedThroughAnotherCursor) {
    RatesDossier d;
    for (const char* index : {"", "idxPrimaryKey"}) {
        TFVDLocalCursor& c = *d.cur;
        c.SetIndexName(index);
        auto buf = c.AllocateRecordBuffer();
        // After two reads buf holds the second row. The third is read and then grmPrior steps
        // back, leaving the cursor on the second row. Rows are named by Devise1 and rate, which
        // are unique.
        c.InternalFirst();
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrOK);
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrOK);
        const std::string second = Text(c, buf, 0) + std::to_string(Taux(c, buf));
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrOK);
        const std::string third = Text(c, buf, 0) + std::to_string(Taux(c, buf));
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmPrior), grrOK);

        auto other = d.Open();
        auto victim = other->AllocateRecordBuffer();
        other->SetIndexName(index);
        other->InternalFirst();
        ASSERT_EQ(other->GetRecordBuffer(victim.data(), grmNext), grrOK);
        ASSERT_EQ(other->GetRecordBuffer(victim.data(), grmNext), grrOK);
        ASSERT_EQ(Text(*other, victim, 0) + std::to_string(Taux(*other, victim)), second);
        // The other cursor deletes exactly the row c stands on.
        ASSERT_EQ(other->InternalDelete(victim.data()), crOK);

        // Reading the deleted current row is an error, but grmNext still moves on to the row after
        // it.
        EXPECT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrError) << "the current record is gone";
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrOK) << index;
        EXPECT_EQ(Text(c, buf, 0) + std::to_string(Taux(c, buf)), third) << index;
    }
}

TEST(Cursor, LocateAndMatchConditionsSearchTheView) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    c.SetIndexName("idxPrimaryKey");
    auto buf = c.AllocateRecordBuffer();
    struct Case {
        std::vector<std::string> fields;
        std::vector<TFVDVariant> values;
        bool caseInsensitive;
        bool found;
        const char* pair;  // Devise1 + Devise2 of the first match in index order
    };
    // Field names match in any case. A search over EUR and GBP finds GBP/EUR, and JPY occurs only
    // in USD/JPY. With caseInsensitive set, "gbp" matches GBP.
    const Case cases[] = {
        {{"Devise2"}, {TFVDVariant::Ansi("JPY")}, false, true, "USDJPY"},
        {{"devise2", "DEVISE1"}, {TFVDVariant::Ansi("EUR"), TFVDVariant::Ansi("GBP")}, false, true, "GBPEUR"},
        {{"Devise1"}, {TFVDVariant::Ansi("gbp")}, true, true, "GBPEUR"},
        {{"Devise1"}, {TFVDVariant::Ansi("gbp")}, false, false, ""},
    };
    for (const auto& k : cases) {
        c.InternalFirst();
        const auto saved = c.SavePosition();
        EXPECT_EQ(c.Locate(k.fields, k.values, k.caseInsensitive), k.found) << k.pair;
        // A failed Locate leaves the cursor where it was, before the first row.
        if (!k.found) {
            EXPECT_TRUE(c.IsBOF()) << "position kept";
            continue;
        }
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
        EXPECT_EQ(Text(c, buf, 0) + Text(c, buf, 1), k.pair);
        // After a successful Locate, RestorePosition brings the cursor back to the saved position
        // before the first row.
        c.RestorePosition(saved);
        EXPECT_TRUE(c.IsBOF());
    }
    // The highest rate is RateOf(3, 59) = 4.059, which is above 4.0 but below 5.0.
    EXPECT_TRUE(c.IsAnyRecordMatchCondition("Taux", doGT, TFVDVariant::Double(4.0)));
    EXPECT_FALSE(c.IsAnyRecordMatchCondition("Taux", doGT, TFVDVariant::Double(5.0)));
    c.ActivateFilters("Devise1 = 'USD'");
    // Rows with Devise2 USD all have Devise1 EUR, so the USD filter leaves none of them in the
    // view.
    EXPECT_FALSE(c.IsAnyRecordMatchCondition("Devise2", doEQ, TFVDVariant::Ansi("USD"))) << "only the view counts";
}

TEST(Cursor, MissingTablesAndClosedCursorsGiveClearErrors) {
    RatesDossier d;
    TFVDLocalCursor missing(d.db, "Absent");
    std::string message;
    // Opening a table that does not exist fails with 10028 and names the table. Any later use of
    // that unopened cursor fails with 10031, and so does a closed one.
    EXPECT_EQ(NativeCodeOf([&] { missing.OpenTable(); }, &message), 10028);
    EXPECT_EQ(message, "Table not found, table name = Absent");
    std::vector<uint8_t> buf(64);
    EXPECT_EQ(NativeCodeOf([&] { missing.GetRecordBuffer(buf.data(), grmNext); }), 10031);
    EXPECT_EQ(NativeCodeOf([&] { missing.FieldCount(); }), 10031);
    d.cur->CloseTable();
    EXPECT_EQ(NativeCodeOf([&] { d.cur->GetRecordCount(); }), 10031);
    d.cur->OpenTable();
    // Reopening sees the same 240 rows.
    EXPECT_EQ(d.cur->GetRecordCount(), 4 * kDays) << "reopened on the same table data";
}

TEST(Cursor, DistinctKeepsOneRecordPerGroupOfLeadingIndexColumns) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    // Distinct needs an active index and otherwise fails with 20258, like FindKey.
    EXPECT_EQ(NativeCodeOf([&] { c.ApplyDistinct(1); }), 20258) << "needs an active index";
    c.SetIndexName("idxPrimaryKey");
    struct Case {
        int fields;
        const char* filter;
        std::vector<std::string> rows;  // first rate of each group
    };
    const Case cases[] = {
        {1, "", {"EUR/USD " + std::to_string(RateOf(1, 0)), "GBP/EUR " + std::to_string(RateOf(2, 0)),
                 "USD/EUR " + std::to_string(RateOf(0, 0))}},
        {2, "", {"EUR/USD " + std::to_string(RateOf(1, 0)), "GBP/EUR " + std::to_string(RateOf(2, 0)),
                 "USD/EUR " + std::to_string(RateOf(0, 0)), "USD/JPY " + std::to_string(RateOf(3, 0))}},
        {1, "Devise2 = 'JPY' or Devise1 = 'GBP'",
         {"GBP/EUR " + std::to_string(RateOf(2, 0)), "USD/JPY " + std::to_string(RateOf(3, 0))}},
    };
    for (const auto& k : cases) {
        c.ApplyDistinct(k.fields);
        if (*k.filter) c.ActivateFilters(k.filter);
        else c.DeactivateFilters();
        EXPECT_EQ(Walk(c), k.rows) << k.fields << " " << k.filter;
        EXPECT_EQ(Walk(c, false), k.rows) << k.fields << " " << k.filter;
        EXPECT_EQ(c.GetRecordCount(), int64_t(k.rows.size()));
    }
    // Zero fields turns distinct off again.
    c.ApplyDistinct(0);
    c.DeactivateFilters();
    EXPECT_EQ(c.GetRecordCount(), 4 * kDays);
}

TEST(Cursor, ConstraintsOfTheTableRefuseThePostWithTheirMessages) {
    ScratchDir dir;
    TFVDDiskDatabaseData db;
    db.CreateDatabase(dir.File("constraints.fvd"));
    auto constraint = [](TFVDConstraintType type, const char* name, const char* target) {
        TFVDConstraintDef c;
        c.Type = type;
        c.Name = name;
        c.TargetName = target;
        return c;
    };
    // The PK constraint covers the same three fields as the unique index and names it as its
    // target.
    TFVDConstraintDef pk = constraint(ctPK, "PK_Changedv", "idxPrimaryKey");
    for (const char* f : {"Devise1", "Devise2", "Dtcours"}) pk.Columns.push_back({0, f});
    TFVDConstraintDef check = constraint(ctCheck, "CK_Taux", "Taux");
    // The check bounds are stored as the raw 8 bytes of a double.
    auto stored = [](double v) {
        TFVDStoredValue s;
        s.DataType = bftDouble;
        s.IsNull = false;
        s.Data.resize(8);
        std::memcpy(s.Data.data(), &v, 8);
        return s;
    };
    check.MinValue = stored(0);
    check.MaxValue = stored(100);
    db.CreateTable("Changedv", RateFields(), {TestIndex("idxPrimaryKey", {"Devise1", "Devise2", "Dtcours"}, true)},
                   {pk, constraint(ctNotNull, "NN_Taux", "Taux"), check});
    TFVDLocalCursor c(db, "Changedv");
    c.OpenTable();

    struct Case {
        const char* d1;
        const char* d2;
        bool dated;
        bool hasTaux;
        double taux;
        int result;
        const char* message;
    };
    // The fully keyed first row is accepted and its repeat is refused as a duplicate. Empty
    // currencies with no date hit the PK's null rule, a missing Taux hits NN_Taux, and -1 and 250
    // fall outside CK_Taux. The last row, with part of its key null and Taux at the bound of 100,
    // is accepted, so only two rows are stored.
    const Case cases[] = {
        {"USD", "EUR", true, true, 1.1, crOK, ""},
        {"", "", false, true, 1.1, crConstraintViolated,
         "Constraint 'PK_Changedv' violated. Value in field 'Devise1,Devise2,Dtcours' cannot be null"},
        {"USD", "EUR", true, true, 1.2, crConstraintViolated, "Primary Key constraint 'PK_Changedv' violated. Duplicate found."},
        {"GBP", "EUR", true, false, 0, crConstraintViolated, "Constraint 'NN_Taux' violated. Value in field 'Taux' cannot be null"},
        {"GBP", "EUR", true, true, -1, crConstraintViolated,
         "Constraint 'CK_Taux' violated. Value in field 'Taux' cannot be lower than '0'"},
        {"GBP", "EUR", true, true, 250, crConstraintViolated,
         "Constraint 'CK_Taux' violated. Value in field 'Taux' cannot be greater than '100'"},
        {"GBP", "", false, true, 100, crOK, ""},  // part of the key null is allowed
    };
    for (const auto& k : cases) {
        auto buf = c.AllocateRecordBuffer();
        c.InternalInitRecord(buf.data(), true);
        c.SetFieldValue(buf.data(), 0, TFVDVariant::Ansi(k.d1));
        c.SetFieldValue(buf.data(), 1, TFVDVariant::Ansi(k.d2));
        if (k.dated) c.SetFieldValue(buf.data(), 2, RatesDossier::DayValue(1));
        if (k.hasTaux) c.SetFieldValue(buf.data(), 3, TFVDVariant::Double(k.taux));
        EXPECT_EQ(c.InternalPost(buf.data(), true), k.result) << k.message;
        // A refused post carries the constraint's text with its native-error suffix.
        const std::string message = c.LastErrorMessage();
        // The message is compared by its leading part because of the native-error suffix. For an
        // accepted post the expected text is empty, so only the refused posts check the suffix.
        EXPECT_EQ(message.substr(0, std::strlen(k.message)), k.message);
        if (*k.message) {
            EXPECT_NE(message.find(" - Native error: "), std::string::npos) << message;
        }
        if (k.result != crOK) c.InternalCancel(buf.data(), true);
    }
    EXPECT_EQ(c.GetRecordCount(), 2);
}

TEST(Cursor, FindKeyOnARepeatedKeyFindsTheFirstInIndexOrder) {
    RatesDossier d;
    TFVDLocalCursor& c = *d.cur;
    c.SetIndexName("I_Lib");
    // "TAUX 14" labels days 2 and 52 of every pair: eight records, in record order.
    ASSERT_TRUE(c.FindKey({TFVDVariant::Ansi("taux 14")}));
    const TFVDPageItemID first = c.CurrentRecordID();
    auto buf = c.AllocateRecordBuffer();
    int equal = 0;
    TFVDPageItemID previous = first;
    do {
        ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
        if (Text(c, buf, 4) != "TAUX 14") break;
        // Records with an equal key follow record order, so each record's order is at or after the
        // previous one's.
        EXPECT_GE(c.CompareRecordsOrder(c.CurrentRecordID(), previous), 0);
        previous = c.CurrentRecordID();
        ++equal;
    } while (c.GetRecordBuffer(buf.data(), grmNext) == grrOK);
    EXPECT_EQ(equal, 8);
    // Searching the same key in another case lands on the same first record, and the record before
    // it carries another label.
    ASSERT_TRUE(c.FindKey({TFVDVariant::Ansi("TAUX 14")}));
    EXPECT_EQ(c.CurrentRecordID(), first);
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmPrior), grrOK);
    EXPECT_NE(Text(c, buf, 4), "TAUX 14") << "nothing equal lies before the first";
}
