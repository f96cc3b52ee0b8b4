// An in-memory database for the component tests: tables of engine values with ordered
// indexes, a primary index that refuses duplicates (-8 with the constraint message), filters
// and Locate through the expression evaluator, and statements that record what they were given.
#pragma once

#include "engine/access/components/DatasetBackend.h"
#include "engine/access/expressions/Expression.h"
#include "engine/access/values/FieldSource.h"
#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fvd::memdb {

// One table of the fake. Record numbers come from nextId, which starts at 1 and only grows, so no
// row ever has number 0 or a negative number. Post relies on this when it uses 0 for a record
// being inserted, and the cursor uses negative numbers for its two end positions.
struct MemTable {
    std::vector<DatasetFieldDef> fields;
    std::vector<DatasetIndexDef> indexes;
    // Because std::map keeps its keys ordered, rows with no index active are visited in the order
    // they were added.
    std::map<int, std::vector<TFVDVariant>> rows;  // by record number
    // InitRecord places each default by looking up its name with FieldNo.
    std::map<std::string, TFVDVariant> defaults;   // by field name
    int nextId = 1;

    // This is a linear scan using SameName. It returns -1 when no field matches.
    int FieldNo(const std::string& name) const {
        for (size_t i = 0; i < fields.size(); ++i)
            if (SameName(fields[i].Name, name)) return int(i);
        return -1;
    }
    // Builds one value per field, each constructed from the field's data type alone. InitRecord
    // uses it as the empty buffer for both insert and edit.
    std::vector<TFVDVariant> NullRow() const {
        std::vector<TFVDVariant> r;
        for (const auto& f : fields) r.emplace_back(f.DataType);
        return r;
    }
    // Returns the number it stored the row under. For example, the first Add returns 1 and the
    // second returns 2. A deleted number is never handed out again.
    int Add(std::vector<TFVDVariant> values) {
        rows[nextId] = std::move(values);
        return nextId++;
    }
};

// The state shared by every cursor, statement and handle, each of which holds a reference to it.
// The counters and logs let tests check what the components asked for.
struct MemDatabase {
    std::map<std::string, MemTable> tables;  // by upper-case name
    int flushes = 0;
    // Each MemCursor increments this in its constructor and decrements it in its destructor, so a
    // non-zero value after a test means a cursor is still alive.
    int openCursors = 0;
    std::vector<std::string> prepared;        // texts of every Prepare
    std::vector<TFVDSQLParams> executed;      // parameters of every Execute
    // Every Execute returns this value as its count of affected rows.
    int64_t rowsToReport = 0;

    // The cast to unsigned char keeps std::toupper defined for bytes above 0x7F. This makes
    // "Compte" and "COMPTE" reach the same table.
    static std::string Key(std::string s) {
        for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // Returns nullptr for an unknown name. The pointer stays valid when other tables are added,
    // because std::map nodes do not move.
    MemTable* Find(const std::string& name) {
        auto it = tables.find(Key(name));
        return it == tables.end() ? nullptr : &it->second;
    }
    // operator[] creates an empty table on the first call. A second call returns the same table
    // without clearing it.
    MemTable& Create(const std::string& name) { return tables[Key(name)]; }
};

// A cursor over one table that also serves as the field source for its own expressions. Filters
// and Locate read the row that FExamined points at, so that pointer must be set before each
// GetResult.
class MemCursor : public DatasetCursor, public TFVDFieldSource {
public:
    MemCursor(MemDatabase& db, MemTable& table) : FDb(db), FTable(table) { ++FDb.openCursors; }
    ~MemCursor() override { --FDb.openCursors; }

    std::vector<DatasetFieldDef> FieldDefs() const override { return FTable.fields; }
    std::vector<DatasetIndexDef> IndexDefs() const override { return FTable.indexes; }
    bool ReadOnly() const override { return false; }

    // An empty name returns to record-number order. If several indexes share the name, the last
    // one wins. An unknown name leaves no index active and returns false.
    bool SetIndexName(const std::string& name) override {
        FIndex = -1;
        if (name.empty()) return true;
        for (size_t i = 0; i < FTable.indexes.size(); ++i)
            if (SameName(FTable.indexes[i].Name, name)) FIndex = int(i);
        return FIndex >= 0;
    }

    // These only move to an end marker. The next Next or Prior reads the first or last row.
    void First() override { FPos = kBeforeFirst; }
    void Last() override { FPos = kAfterLast; }

    // The view is rebuilt on every call, so filter changes, index changes and posted rows take
    // effect immediately. Current needs FPos to be a live record. For example, with the view
    // ordered as {3,1,2} and FPos at 1, Next finds position 1, moves to position 2, and reads
    // record 2.
    DatasetGetResult GetRecord(DatasetGetMode mode, DatasetRecord& buffer) override {
        std::vector<int> view = View();
        if (mode == DatasetGetMode::Current) {
            if (!FTable.rows.count(FPos)) return DatasetGetResult::Error;
            Read(FPos, buffer);
            return DatasetGetResult::OK;
        }
        bool forward = mode == DatasetGetMode::Next;
        long i;
        // If FPos is no longer in the view (filtered out or deleted), `at` is the end iterator.
        // With a view of size 3, Next then computes 4 and reports EOF, while Prior computes 2 and
        // reads the last row.
        auto at = std::find(view.begin(), view.end(), FPos);
        if (FPos == kBeforeFirst)
            i = forward ? 0 : -1;
        else if (FPos == kAfterLast)
            i = forward ? long(view.size()) : long(view.size()) - 1;
        else
            i = long(at - view.begin()) + (forward ? 1 : -1);
        // Leaving either end parks FPos on that end's marker, so moving the other way restarts
        // from that end.
        if (i < 0) {
            FPos = kBeforeFirst;
            return DatasetGetResult::BOF;
        }
        if (i >= long(view.size())) {
            FPos = kAfterLast;
            return DatasetGetResult::EOF_;
        }
        FPos = view[size_t(i)];
        Read(FPos, buffer);
        return DatasetGetResult::OK;
    }

    // Only the PageNo of the bookmark is used, and it is taken as the record number.
    bool GotoRecord(const DatasetRecord& r) override {
        if (!FTable.rows.count(r.Bookmark.PageNo)) return false;
        FPos = r.Bookmark.PageNo;
        return true;
    }
    // Counts only the rows that pass the active filter.
    int64_t RecordCount() override { return int64_t(View().size()); }

    // Defaults apply only when inserting. An edit buffer starts with every field built from its
    // type.
    void InitRecord(DatasetRecord& buffer, bool forInsert) override {
        buffer.Values = FTable.NullRow();
        if (!forInsert) return;
        for (const auto& [name, value] : FTable.defaults) buffer.Values[size_t(FTable.FieldNo(name))] = value;
    }
    // Nothing is locked or checked here. Post detects a concurrent change by comparing the stored
    // row with preEdit.
    int Edit(DatasetRecord&) override { return 0; }

    // Returns -6 when the edited row is gone, -4 when it differs from preEdit, -8 on a duplicate
    // key, and 0 on success. An update skips its own row, so re-posting an unchanged key is not a
    // duplicate.
    int Post(DatasetRecord& buffer, bool insert, const DatasetRecord* preEdit, std::string& message) override {
        int self = insert ? 0 : buffer.Bookmark.PageNo;
        if (!insert) {
            auto it = FTable.rows.find(self);
            if (it == FTable.rows.end()) return -6;
            if (preEdit && !SameValues(it->second, preEdit->Values)) return -4;
        }
        // Primary and unique indexes are both checked over all their fields. The message uses the
        // primary-key text in either case. buffer.Values is a full row, so CompareOn reads it by
        // field position.
        for (const auto& idx : FTable.indexes) {
            if (!idx.Primary && !idx.Unique) continue;
            for (const auto& [id, row] : FTable.rows)
                if (id != self && CompareOn(idx, row, buffer.Values, int(idx.Fields.size())) == 0) {
                    message = EFVDException(native::PrimaryKeyViolated, idx.Name).what();
                    return -8;
                }
        }
        // An insert does not move FPos. The new record is reached through the bookmark returned in
        // buffer.
        if (insert) {
            buffer.Bookmark = {FTable.Add(buffer.Values), 0};
            buffer.BookmarkFlag = 3;
        } else {
            // An update replaces the whole stored row.
            FTable.rows[self] = buffer.Values;
        }
        return 0;
    }
    // Public so that tests can count how many edits or inserts were abandoned.
    void Cancel(DatasetRecord&, bool) override { ++cancels; }
    int Delete(const DatasetRecord& buffer, std::string&) override {
        // erase returns 0 when the record number is unknown, which is reported as -7.
        if (!FTable.rows.erase(buffer.Bookmark.PageNo)) return -7;
        return 0;
    }

    // Requires an active index. The scan runs over the view in index order, so the first hit is
    // the lowest matching key. With codes 3, 7 and 12 and the key {3}, Greater lands on 7. A count
    // of 0 compares every index field. A miss leaves FPos unchanged.
    bool FindKey(const std::vector<TFVDVariant>& key, int count, DatasetKeySearch how) override {
        if (FIndex < 0) return false;
        const auto& idx = FTable.indexes[size_t(FIndex)];
        for (int id : View()) {
            int c = CompareOn(idx, FTable.rows[id], key, count ? count : int(idx.Fields.size()));
            bool hit = how == DatasetKeySearch::Equal ? c == 0 : how == DatasetKeySearch::Greater ? c > 0 : c >= 0;
            if (hit) {
                FPos = id;
                return true;
            }
        }
        return false;
    }

    // Always searches from the first row of the view, not from the current row. FExamined is
    // pointed at each candidate before the expression is evaluated.
    bool Locate(const std::vector<std::string>& names, const std::vector<TFVDVariant>& values, bool ci,
                bool partial) override {
        TFVDExpression e;
        e.ParseForLocate(this, names, values, ci, partial);
        for (int id : View()) {
            FExamined = &FTable.rows[id];
            if (e.GetResult()) {
                FPos = id;
                return true;
            }
        }
        return false;
    }

    // FFilter is replaced only after parsing, so if parsing throws, the previous filter stays in
    // force.
    void ActivateFilter(const std::string& text, bool ci, bool partial) override {
        auto e = std::make_unique<TFVDExpression>();
        e->ParseForFilter(this, text, partial, ci);
        FFilter = std::move(e);
    }
    void DeactivateFilter() override { FFilter.reset(); }
    // The fake never generates auto-increment values, so this always throws.
    int64_t LastAutoincValue(int) override {
        throw EFVDException(NativeError{30012, ErrorKind::Internal, "No auto-increment value was generated yet"});
    }

    // TFVDFieldSource
    int FindField(const std::string&, const std::string& name) const override {
        // The table qualifier is ignored.
        int n = FTable.FieldNo(name);
        return n < 0 ? kFieldNotFound : n;
    }
    TFVDBaseFieldType FieldType(int f) const override { return FTable.fields[size_t(f)].DataType; }
    // Valid only while View or Locate has FExamined pointing at a row.
    void GetFieldValue(int f, TFVDVariant& v) const override { v = (*FExamined)[size_t(f)]; }

    int cancels = 0;

private:
    // Both are negative, so neither can equal a record number.
    static constexpr int kBeforeFirst = -1, kAfterLast = -2;

    // Two nulls count as equal. b is indexed by a's size, so it must be at least that long.
    static bool SameValues(const std::vector<TFVDVariant>& a, const std::vector<TFVDVariant>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            auto c = a[i].Compare(b[i], false, false, false);
            if (c != cmprEqual && c != cmprBothNull) return false;
        }
        return true;
    }
    // Walks the index fields in order, up to count of them. A key exactly as long as the row is
    // read as a row, by field position; otherwise it is read as a key list, by key position. A
    // null on the left sorts lower and a null on the right sorts higher, so nulls come first. For
    // example, row Code 7 against key {3} returns 1.
    int CompareOn(const DatasetIndexDef& idx, const std::vector<TFVDVariant>& row, const std::vector<TFVDVariant>& key,
                  int count) const {
        for (int i = 0; i < count && i < int(idx.Fields.size()); ++i) {
            size_t f = size_t(FTable.FieldNo(idx.Fields[size_t(i)]));
            const TFVDVariant& k = key.size() == row.size() ? key[f] : key[size_t(i)];
            auto c = row[f].Compare(k, false, false, false);
            if (c == cmprLower || c == cmprLeftNull) return -1;
            if (c == cmprGreater || c == cmprRightNull) return 1;
        }
        return 0;
    }
    // Each row is filtered by pointing FExamined at it, which leaves FExamined on the last row
    // afterwards. stable_sort keeps rows with equal keys in record-number order.
    std::vector<int> View() {
        std::vector<int> ids;
        for (auto& [id, row] : FTable.rows) {
            FExamined = &row;
            if (!FFilter || FFilter->GetResult()) ids.push_back(id);
        }
        if (FIndex >= 0) {
            const auto& idx = FTable.indexes[size_t(FIndex)];
            std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
                return CompareOn(idx, FTable.rows[a], FTable.rows[b], int(idx.Fields.size())) < 0;
            });
        }
        return ids;
    }
    // The bookmark's PageNo carries the record number, which GotoRecord, Post and Delete read
    // back.
    void Read(int id, DatasetRecord& buffer) {
        buffer.Values = FTable.rows[id];
        buffer.Bookmark = {id, 0};
        buffer.BookmarkFlag = 0;
    }

    MemDatabase& FDb;
    MemTable& FTable;
    int FIndex = -1;
    int FPos = kBeforeFirst;
    std::unique_ptr<TFVDExpression> FFilter;
    const std::vector<TFVDVariant>* FExamined = nullptr;
};

// A statement that only records what it is given. Open ignores both the text and the parameters,
// and serves the table named RESULT, or nullptr if there is none.
class MemStatement : public DatasetStatement {
public:
    explicit MemStatement(MemDatabase& db) : FDb(db) {}
    bool ReturnsRows() const override { return false; }
    int64_t Execute(const TFVDSQLParams& params) override {
        FDb.executed.push_back(params);
        return FDb.rowsToReport;
    }
    std::unique_ptr<DatasetCursor> Open(const TFVDSQLParams&, bool& readOnly) override {
        readOnly = true;
        // Find upper-cases the name, so a table created as "Result" also matches.
        MemTable* t = FDb.Find("RESULT");
        return t ? std::make_unique<MemCursor>(FDb, *t) : nullptr;
    }

private:
    MemDatabase& FDb;
};

class MemHandle : public DatasetDatabaseHandle {
public:
    explicit MemHandle(MemDatabase& db) : FDb(db) {}
    bool ReadOnly() const override { return false; }
    // Both flags are ignored. An unknown name throws instead of returning nullptr.
    std::unique_ptr<DatasetCursor> OpenTable(const std::string& name, bool, bool) override {
        MemTable* t = FDb.Find(name);
        if (!t) throw EFVDException(native::TableNotFoundByName, name);
        return std::make_unique<MemCursor>(FDb, *t);
    }
    bool TableExists(const std::string& name) override { return FDb.Find(name) != nullptr; }
    // The names are the upper-cased keys, in the map's alphabetical order.
    std::vector<std::string> TableNames() override {
        std::vector<std::string> names;
        for (const auto& [k, t] : FDb.tables) names.push_back(k);
        return names;
    }
    // nextId is kept, so rows added after emptying continue the numbering.
    void EmptyTable(const std::string& name) override {
        MemTable* t = FDb.Find(name);
        if (!t) throw EFVDException(native::TableNotFound, name);
        t->rows.clear();
    }
    void FlushBuffers() override { ++FDb.flushes; }
    std::unique_ptr<DatasetStatement> Prepare(const std::string& text) override {
        // The match is case-sensitive and happens before recording, so prepared holds only the
        // texts that were accepted.
        if (text.find("SYNTAX ERROR") != std::string::npos)
            throw EFVDException(NativeError{30008, ErrorKind::Internal, "Syntax error"});
        FDb.prepared.push_back(text);
        return std::make_unique<MemStatement>(FDb);
    }

private:
    MemDatabase& FDb;
};

}  // namespace fvd::memdb
