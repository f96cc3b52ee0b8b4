// Reading the exported database: field kinds and nulls, exact amounts,
// tables, queries and their parameters, the SQL translation.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include "data/JetQueryTexts.h"
#include "data/JetSql.h"
#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "data/SourceTable.h"
#include "data/tests/ExportFixture.h"

namespace fvd {
namespace {

using test::ExportFixture;
using test::kLignesMenage;

// The kind of the SourceError f throws; Internal with a test failure when it throws none.
template <typename F>
ErrorKind GenreEchec(F f) {
    // f is called once; only a SourceError is caught, and any other exception passes through to
    // the test.
    try {
        f();
    } catch (const SourceError& e) {
        return e.Kind();
    }
    // Reached only when f returns normally: the test is marked failed, and Internal is still
    // returned so the caller's comparison runs.
    ADD_FAILURE() << "no SourceError";
    return ErrorKind::Internal;
}

// One parameterised query reads two transaction rows, one with its optional fields filled and one
// with them null, and then two tables, covering every accessor.
TEST(SourceFields, EveryKindReadsAndNullsGiveDefaults) {
    ExportFixture fx(kLignesMenage);
    auto db = SourceDatabase::Open(fx.Path());
    SourceQuery q(*db, kQTRNrej);

    q.SetParam("htrn", 10);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInteger("htrn"), 10);
    EXPECT_EQ(q.AsInteger("HACCT"), 1) << "field names ignore case";
    // Amounts are integers in ten-thousandths: -45.50 is -455000.
    EXPECT_EQ(q.AsAmount("amt"), -455000) << "-45.50 stays exact";
    EXPECT_EQ(q.AsString("szId"), "123") << "a text of digits stays text";
    EXPECT_EQ(q.AsMemo("mMemo"), "Pain et croissants");
    EXPECT_DOUBLE_EQ(q.AsDateTime("dt"), 38367.75) << "the time of day survives";
    EXPECT_FALSE(q.IsNull("hcat"));
    EXPECT_TRUE(q.IsNull("hacctLink"));
    // Closed before the parameter changes; the same query object is reopened below for another
    // row.
    q.Close();

    q.SetParam("htrn", 11);   // a row whose optional fields are null
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(q.IsNull("szId"));
    // A null reads as the type's default: empty text, 0 for integers and amounts, 0.0 for floats.
    EXPECT_EQ(q.AsString("szId"), "");
    EXPECT_EQ(q.AsMemo("mMemo"), "");
    EXPECT_EQ(q.AsInteger("hacctLink"), 0);
    EXPECT_EQ(q.AsAmount("hacctLink"), 0);
    EXPECT_DOUBLE_EQ(q.AsFloat("cFrqInst"), 0.0);
    EXPECT_EQ(q.AsAmount("amt"), 25000000);

    // Ordered by hcrnc, so the first row is currency 1.
    SourceTable crnc(*db, "CRNC", "hcrnc");
    crnc.Open();
    EXPECT_FALSE(crnc.AsBoolean("fHidden"));
    EXPECT_EQ(crnc.AsString("szName"), "Euro");
    SourceTable sp(*db, "SP", "hsp");
    sp.Open();
    EXPECT_DOUBLE_EQ(sp.AsFloat("dPrice"), 101.5);
    // The second price row has a NULL dPrice: IsNull reports it, and AsFloat gives 0.0.
    sp.Next();
    EXPECT_TRUE(sp.IsNull("dPrice"));
    EXPECT_DOUBLE_EQ(sp.AsFloat("dPrice"), 0.0);

    // An unknown field name throws; it does not fall back to a default.
    EXPECT_THROW(q.AsInteger("pasUnChamp"), SourceError);
}

TEST(SourceFields, AmountsStoredAsDecimalTextStayExact) {
    // A Numeric column holds its exact decimal as text.
    ExportFixture fx("CREATE TABLE N (v DECIMAL TEXT);"
                     "INSERT INTO N VALUES ('-45.5'), ('0.0001'), ('1234567890123.4567'), ('-0.25'), (NULL);");
    auto db = SourceDatabase::Open(fx.Path());
    // No order fields are given; the expected list follows the insertion order.
    SourceTable n(*db, "N", "");
    n.Open();
    // Text is scaled to ten-thousandths: '-45.5' gives -455000, '0.0001' gives 1, '-0.25' gives
    // -2500 and NULL gives 0. The third value, 12345678901234567, lies above 2^53, so it stays
    // exact only if no double is used on the way.
    const int64_t expected[] = {-455000, 1, 12345678901234567LL, -2500, 0};
    for (int64_t e : expected) {
        ASSERT_FALSE(n.Eof());
        EXPECT_EQ(n.AsAmount("v"), e);
        n.Next();
    }
    EXPECT_TRUE(n.Eof());
}

TEST(SourceTable, OrderFilterAndRefusedNames) {
    ExportFixture fx(kLignesMenage);
    auto db = SourceDatabase::Open(fx.Path());

    // The fourth argument filters rows, so the classification with ctid 0 never appears.
    SourceTable ct(*db, "CT", "hct", "ctid > 0");
    ct.Open();
    ASSERT_FALSE(ct.Eof());
    EXPECT_EQ(ct.AsString("szFull"), "Projets");
    ct.Next();
    EXPECT_TRUE(ct.Eof()) << "the filter drops ctid 0";

    // Order fields are separated by semicolons: rows are sorted by hcrncFrom, then hcrncTo, then
    // fHist, which puts (2,1,false) before (2,1,true) before (3,1,false).
    SourceTable rates(*db, "CRNC_EXCHG", "hcrncFrom;hcrncTo;fHist");
    std::vector<std::tuple<int, int, bool>> seen;
    for (rates.Open(); !rates.Eof(); rates.Next()) {
        seen.emplace_back(rates.AsInteger("hcrncFrom"), rates.AsInteger("hcrncTo"), rates.AsBoolean("fHist"));
    }
    const std::vector<std::tuple<int, int, bool>> expected = {{2, 1, false}, {2, 1, true}, {3, 1, false}};
    EXPECT_EQ(seen, expected);

    rates.First();   // rewinding gives the same first row again
    EXPECT_EQ(rates.AsInteger("hcrncFrom"), 2);
    EXPECT_FALSE(rates.AsBoolean("fHist"));

    // Order text that is not a plain list of field names throws at construction, as does an
    // unknown table.
    EXPECT_THROW(SourceTable(*db, "ACCT", "hacct; drop table ACCT"), SourceError);
    EXPECT_THROW(SourceTable(*db, "PASDETABLE", "x"), SourceError);
    // What the export lacks is its own fault; a statement the program got wrong is not.
    EXPECT_EQ(GenreEchec([&] { SourceTable(*db, "PASDETABLE", "x"); }), ErrorKind::Corrupt);
    // A table missing from the export is Corrupt, whether it is named by a SourceTable or inside
    // query text; a malformed statement is Internal.
    EXPECT_EQ(GenreEchec([&] { SourceQuery(*db, "select x from PASDETABLE").Open(); }), ErrorKind::Corrupt);
    EXPECT_EQ(GenreEchec([&] { SourceQuery(*db, "select * from TRN where").Open(); }), ErrorKind::Internal);
}

TEST(SourceDatabase, RefusesWhatIsNotACompleteExport) {
    // A path that cannot be opened is an Io failure.
    EXPECT_EQ(GenreEchec([] { SourceDatabase::Open("/nonexistent/export.db"); }), ErrorKind::Io);

    const std::string text = test::CheminTemporaire("not_a_database.mdb");
    // A file that exists but is not an SQLite database is Corrupt.
    std::ofstream(text) << "Standard Jet DB, but not really";
    EXPECT_EQ(GenreEchec([&] { SourceDatabase::Open(text); }), ErrorKind::Corrupt);
    std::filesystem::remove(text);

    // An export without its closing _export row counts as unfinished and is refused as Corrupt.
    ExportFixture unfinished(kLignesMenage, /*complete=*/false);
    EXPECT_EQ(GenreEchec([&] { SourceDatabase::Open(unfinished.Path()); }), ErrorKind::Corrupt);

    // An export another program holds is no foreign file: its own kind goes through.
    {
        ExportFixture held(kLignesMenage);
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(held.Path().c_str(), &writer), SQLITE_OK);
        // An exclusive transaction on a second connection holds the file; Open must report Locked
        // and must not use the not-a-database wording.
        ASSERT_EQ(sqlite3_exec(writer, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
        try {
            SourceDatabase::Open(held.Path());
            ADD_FAILURE() << "an export under an exclusive lock opened";
        } catch (const SourceError& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::Locked) << e.what();
            EXPECT_EQ(std::string(e.what()).find("n'est pas une base"), std::string::npos) << e.what();
        }
        // Rolling back and closing releases the lock before the fixture removes the file.
        sqlite3_exec(writer, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
    }

    // Read-only: the export is never changed through the connection.
    ExportFixture fx(kLignesMenage);
    auto db = SourceDatabase::Open(fx.Path());
    // A delete statement fails to open, so the connection cannot write.
    SourceQuery del(*db, "delete from TRN");
    EXPECT_THROW(del.Open(), SourceError);
}

// Every query text runs on the fixture and yields the rows its stage expects.
TEST(SourceQuery, EveryQueryTextRunsOnTheExport) {
    ExportFixture fx(kLignesMenage);
    auto db = SourceDatabase::Open(fx.Path());
    struct Case {
        const char* szNom;
        const char* szTexte;
        const char* szParam;
        int iValeur;
        const char* szChamp;            // a field checked on every row
        std::vector<int64_t> valeurs;   // its values, in row order (sorted when unordered)
        bool bOrdonne;
    };
    // Each case names a field read on every row and its expected values. qTRN yields 10, 11, 12
    // and 19: the split children 13 and 14, the transfer pair 15/16 and the investment rows 17 and
    // 18 are absent.
    const Case cases[] = {
        {"qTRNrej", kQTRNrej, "htrn", 10, "htrn", {10}, true},
        {"qACCTrej", kQACCTrej, "hacct", 1, "hacct", {1}, true},
        {"qPAYrej", kQPAYrej, "hpay", 1, "hpay", {1}, true},
        {"qCRNC", kQCRNC, nullptr, 0, "hcrnc", {1, 2, 3}, false},
        {"qRechCRNC", kQRechCRNC, "hcrnc", 4, "hcrnc", {4}, true},
        {"qCatRecDep", kQCatRecDep, nullptr, 0, "hCatRec", {1}, true},
        {"qCAT", kQCAT, "hcat", 3, "hcatparent", {1}, true},
        {"qPay", kQPay, nullptr, 0, "hpay", {1, 2}, false},
        {"qTRN", kQTRN, nullptr, 0, "htrn", {10, 11, 12, 19}, true},
        {"qTRNdetails", kQTRNdetails, "htrn", 12, "htrn", {13, 14}, true},
        {"qRechPay", kQRechPay, "hpay", 2, "hpay", {2}, true},
        {"qTRNv", kQTRNv, nullptr, 0, "htrn_d", {15}, true},
        {"qBILL", kQBILL, nullptr, 0, "hbill", {2}, true},
        {"qTRNt", kQTRNt, nullptr, 0, "htrn", {17, 18}, false},
        {"qCpteTresoACCT", kQCpteTresoACCT, "hacct", 3, "hacctRel", {1}, true},
        {"qTrnParent", kQTrnParent, "htrn", 15, "htrn", {16}, true},
    };
    for (const Case& c : cases) {
        SourceQuery q(*db, c.szTexte);
        if (c.szParam) q.SetParam(c.szParam, c.iValeur);
        std::vector<int64_t> got;
        // On failure, the translated SQLite text is printed next to the query name.
        ASSERT_NO_THROW(q.Open()) << c.szNom << "\n" << TranslateJet(c.szTexte);
        for (; !q.Eof(); q.Next()) got.push_back(q.AsInteger(c.szChamp));
        // Queries without a defined order are sorted first, so only the set of values is compared.
        if (!c.bOrdonne) std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.valeurs) << c.szNom;
    }
}

TEST(SourceQuery, FieldsOfTheComputedQueries) {
    ExportFixture fx(kLignesMenage);
    auto db = SourceDatabase::Open(fx.Path());

    // Transfer 15/16 comes back as one row: 15 as the debit side and 16 as the credit side, each
    // with its own amount and account.
    SourceQuery xfer(*db, kQTRNv);
    xfer.Open();
    ASSERT_FALSE(xfer.Eof());
    EXPECT_EQ(xfer.AsInteger("htrn_c"), 16);
    EXPECT_EQ(xfer.AsAmount("amt_d"), -2000000);
    EXPECT_EQ(xfer.AsAmount("amt_c"), 2500000);
    EXPECT_EQ(xfer.AsInteger("hacct_c"), 2);
    EXPECT_EQ(xfer.AsString("mMemo_d"), "Vers USD");

    SourceQuery bill(*db, kQBILL);
    bill.Open();
    ASSERT_FALSE(bill.Eof());
    EXPECT_DOUBLE_EQ(bill.AsDateTime("dtdernech"), 38384.0);
    EXPECT_EQ(bill.AsInteger("lHtrn"), 19);

    SourceQuery inv(*db, kQTRNt);
    inv.Open();
    for (; !inv.Eof(); inv.Next()) {
        if (inv.AsInteger("htrn") == 17) {
            EXPECT_DOUBLE_EQ(inv.AsFloat("qty"), 10.0);
        } else {
            // Transaction 18 has no TRN_INV row, so its price and amount read as zero.
            EXPECT_DOUBLE_EQ(inv.AsFloat("dPrice"), 0.0);
            EXPECT_EQ(inv.AsAmount("amtCmn"), 0);
        }
    }
}

TEST(SourceQuery, ReopenedWithANewValueYieldsOnlyItsRows) {
    ExportFixture fx(kLignesMenage);
    auto db = SourceDatabase::Open(fx.Path());
    SourceQuery q(*db, kQTRNdetails);
    // Opening with a parameter never set throws instead of binding null; parameter names ignore
    // case, as "HTRN" and then "htrn" show.
    EXPECT_THROW(q.Open(), SourceError) << "an unset parameter is an error, not a null";
    q.SetParam("HTRN", 12);
    q.Open();
    int rows = 0;
    for (; !q.Eof(); q.Next()) ++rows;
    EXPECT_EQ(rows, 2);
    q.SetParam("htrn", 10);
    // Reopened with a new value and no Close; transaction 10 has no split children, so nothing is
    // left from the earlier rows.
    q.Open();
    EXPECT_TRUE(q.Eof());
}

// Comparisons use JETNOCASE: 'Revenus' matches the upper-case root and 'dépenses' matches
// 'DÉPENSES', but 'DEPENSES' without its accent matches nothing.
TEST(SourceQuery, TextComparisonsIgnoreCaseButNotAccents) {
    // Roots typed with another case are still the roots, as in Jet.
    ExportFixture fx("INSERT INTO CAT (hcat, hct, nLevel, szFull, lConcept) VALUES "
                     "(7, 0, 0, 'Revenus', 0), (8, 0, 0, 'dépenses', 0), (9, 0, 0, 'DEPENSES', 0);");
    auto db = SourceDatabase::Open(fx.Path());
    SourceQuery q(*db, kQCatRecDep);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInteger("hCatRec"), 7);
    EXPECT_EQ(q.AsInteger("hCatDep"), 8) << "'DEPENSES' without accent is another name";
}

TEST(JetSql, MechanicalTranslation) {
    struct Case {
        const char* szJet;
        const char* szSqlite;
    };
    // Bracketed names become double-quoted, True and False become 1 and 0, a #...# date becomes a
    // number, & becomes ||, double-quoted strings become single-quoted, and each text literal or
    // compared column gains COLLATE JETNOCASE. Text inside literals and a True after a dot stay as
    // written.
    const Case cases[] = {
        {"select [Balance Sort] from ACCT", "select \"Balance Sort\" from ACCT"},
        {"where fHidden = True or x = false", "where fHidden = 1 or x = 0"},
        {"where dt < #1/2/1900#", "where dt < 3"},
        {"select szFull & 'x'", "select szFull || 'x' COLLATE JETNOCASE"},
        {"where a = 'True & [b]'", "where a = 'True & [b]' COLLATE JETNOCASE"},
        {"where a = 'l''été'", "where a = 'l''été' COLLATE JETNOCASE"},
        {"where a = \"dit \"\"x\"\"\"", "where a = 'dit \"\"x\"\"' COLLATE JETNOCASE"},
        {"where t.szFull in ('A', 'B')",
         "where t.szFull COLLATE JETNOCASE in ('A' COLLATE JETNOCASE, 'B' COLLATE JETNOCASE)"},
        {"where x.True = 1", "where x.True = 1"},
        {"select iif(t1.amt <= 0, t1.htrn, t2.htrn) as htrn_d", "select iif(t1.amt <= 0, t1.htrn, t2.htrn) as htrn_d"},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateJet(c.szJet), c.szSqlite) << c.szJet;
}

}  // namespace
}  // namespace fvd
