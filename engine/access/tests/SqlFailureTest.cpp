// What a failing statement leaves behind: DELETE, UPDATE and INSERT ... SELECT undo their
// own changes; INSERT ... VALUES keeps the rows posted before the failing one; earlier
// statements of the same text stay done; locks that never come end in an error.
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/tests/SqlTestDatabase.h"

#include <gtest/gtest.h>

namespace fvd {
namespace {

using testing::ResultRows;
using testing::SqlTestDatabase;
using Rows = std::vector<std::vector<std::string>>;

class SqlFailure : public ::testing::Test {
protected:
    void SetUp() override {
        db.AddTable("Param", {"Code:S20!", "Type:S1", "Lib:S80", "Vn1:F"});
        db.AddTable("Rubrique", {"Code:I!", "Lib:S40"});
        for (const char* code : {"A", "B", "C", "D"}) db.AddRow("Param", {code, nullptr, "x", "1"});
        db.AddRow("Rubrique", {"1", "Loisirs"});
        before = db.Rows("Param");
        sql.Context().UpdateAttempts = 3;
        sql.Context().UpdateRetryPauseMs = 0;
        sql.Context().LockAttempts = 3;
        sql.Context().LockPauseMs = 0;
    }
    int Fails(const std::string& text) {
        sql.PrepareStatement(text);
        try {
            sql.ExecuteQuery();
        } catch (const EFVDException& e) {
            return e.NativeCode();
        }
        return 0;
    }

    SqlTestDatabase db;
    TFVDSQLProcessor sql{db};
    Rows before;
};

TEST_F(SqlFailure, DeleteAndUpdateUndoTheirOwnChanges) {
    db.Table("Param").BeforeDelete = [](const std::vector<TFVDVariant>& row) {
        if (row[0].AsAnsiString() == "C") throw EFVDException(NativeError{9999, ErrorKind::Internal, "refused"});
    };
    EXPECT_EQ(Fails("DELETE FROM Param WHERE Code <> 'D'"), 9999);
    EXPECT_EQ(db.Rows("Param"), before);

    // An update is tried again only while someone else holds what it needs.
    struct Case { const char* id; ErrorKind kind; int posts; int cancelled; };
    const Case cases[] = {{"held row", ErrorKind::Locked, 3 * 3, 3},  // A, B, C on each of the three attempts
                          {"refused key", ErrorKind::KeyViolation, 3, 1},
                          {"damaged file", ErrorKind::Corrupt, 3, 1}};
    for (const Case& c : cases) {
        int posts = 0;
        const int cancelledBefore = db.Table("Param").CancelledBatches;
        db.Table("Param").BeforePost = [&](const std::vector<TFVDVariant>& row) {
            ++posts;
            if (row[0].AsAnsiString() == "C") throw EFVDException(NativeError{9998, c.kind, "refused"});
        };
        EXPECT_EQ(Fails("UPDATE Param SET Vn1 = Vn1 + 1, Lib = 'changed'"), 9998) << c.id;
        EXPECT_EQ(db.Rows("Param"), before) << c.id;
        EXPECT_EQ(posts, c.posts) << c.id;
        EXPECT_EQ(db.Table("Param").CancelledBatches - cancelledBefore, c.cancelled) << c.id;
    }

    // The same update succeeds once nothing refuses it, reading each row's own values.
    db.Table("Param").BeforePost = nullptr;
    EXPECT_EQ(Fails("UPDATE Param SET Vn1 = Vn1 + 1, Lib = 'changed' WHERE Code >= 'C'"), 0);
    EXPECT_EQ(sql.RowsAffected(), 2);
    EXPECT_EQ(db.Rows("Param")[2], (std::vector<std::string>{"C", "", "changed", "2"}));
    EXPECT_EQ(db.Rows("Param")[1], before[1]);
}

TEST_F(SqlFailure, InsertValuesKeepsEarlierRowsInsertSelectKeepsNone) {
    EXPECT_EQ(Fails("INSERT INTO Param (Code, Vn1) VALUES ('E', 5), ('A', 6), ('F', 7)"), 9729);
    Rows rows = db.Rows("Param");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"E", "", "", "5"}));

    EXPECT_EQ(Fails("INSERT INTO Param (Code, Lib) SELECT Lib, Code FROM Param WHERE Code > 'B'"), 9729);
    EXPECT_EQ(db.Rows("Param"), rows);  // x twice: the second refused, the first undone

    EXPECT_EQ(Fails("INSERT INTO Rubrique SELECT Vn1, Code FROM Param WHERE Code = 'E'"), 0);
    EXPECT_EQ(sql.RowsAffected(), 1);
    EXPECT_EQ(db.Rows("Rubrique"), (Rows{{"1", "Loisirs"}, {"5", "E"}}));
}

TEST_F(SqlFailure, StatementsOfOneTextRunInTurnAndEarlierOnesStayDone) {
    sql.PrepareStatement("DELETE FROM Rubrique; DELETE FROM Param WHERE Code < 'C'; SELECT Code FROM Param");
    TFVDSQLTable* result = sql.OpenQuery();
    EXPECT_EQ(sql.RowsAffected(), 1 + 2);
    EXPECT_EQ(ResultRows(result), (Rows{{"C"}, {"D"}}));

    EXPECT_EQ(Fails("DELETE FROM Param WHERE Code = 'C';\nUPDATE Param SET Nope = 1"), 30115);
    EXPECT_EQ(db.Rows("Param"), (Rows{before[3]}));
}

TEST_F(SqlFailure, ALockThatNeverComesFailsAndChangesNothing) {
    db.RefuseRW = true;
    EXPECT_EQ(Fails("DELETE FROM Param"), 20223);
    EXPECT_EQ(db.LockCalls, 3);
    EXPECT_EQ(Fails("INSERT INTO Rubrique SELECT Vn1, Code FROM Param"), 20224);
    EXPECT_EQ(db.Rows("Param"), before);
    EXPECT_EQ(db.Rows("Rubrique").size(), 1u);

    // Inside a transaction no table lock is taken.
    db.LockCalls = 0;
    EXPECT_EQ(Fails("START TRANSACTION; DELETE FROM Rubrique; COMMIT"), 0);
    EXPECT_EQ(db.LockCalls, 0);
    EXPECT_TRUE(db.Rows("Rubrique").empty());
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace
}  // namespace fvd
