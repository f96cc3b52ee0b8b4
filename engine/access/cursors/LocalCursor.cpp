/*
 * TFVDLocalCursor walks one open table in one of two ways: in storage order (FIndexID -1), or
 * along a B-tree index. It keeps its position as a record identifier plus the edge flags
 * FFirstPosition and FLastPosition. When the view is restricted by a range, filter, SQL filter,
 * callback or distinct, navigation goes through FBitmap. FBitmap is a list of visible record
 * identifiers that FillBitmap rebuilds whenever the table state or the active index no longer
 * match it; each setter of such a condition clears it. FLastKey remembers the key last reached, so
 * stepping can continue after another cursor deletes the current record.
 */
#include "engine/access/cursors/LocalCursor.h"

#include <algorithm>
#include <map>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/ScopedValue.h"

namespace fvd {

namespace {
constexpr int32_t kSession = TFVDTableData::kSessionID;
}

// A key range over the active index: its bounds as index keys over their first columns.
struct TFVDLocalCursor::Range {
    bool HasStart = false, HasEnd = false;
    TFVDIndexKey Start, End;
    int StartFields = 0, EndFields = 0;
    bool StartExclusive = false, EndExclusive = false;
};

TFVDLocalCursor::TFVDLocalCursor(TFVDDatabaseData& Database, const std::string& TableName)
    : LDatabase(Database), FTableName(TableName) {}

TFVDLocalCursor::~TFVDLocalCursor() {
    // Engine errors from closing are swallowed, so a destructor run during unwinding does not
    // raise a second exception.
    try {
        CloseTable();
    } catch (const EFVDException&) {
    }
}

TFVDTableData& TFVDLocalCursor::TableData() const {
    // Entry points call this first. A cursor used before OpenTable, or after CloseTable, raises
    // CursorNotOpened with the table name.
    if (!FTable) throw EFVDException(native::CursorNotOpened, FTableName);
    return *FTable;
}

void TFVDLocalCursor::OpenTable() {
    // Opening twice does nothing. A fresh open starts before the first record, in storage order,
    // with no bitmap.
    if (FTable) return;
    std::lock_guard lock(LDatabase.Lock());
    FTable = &LDatabase.OpenTableData(FTableName);
    // The bookmark is stored right after the table's memory record.
    FBookmarkOffset = FTable->MemoryRecordSize();
    FScratch.assign(size_t(RecordSize()), 0);
    FIndexID = -1;
    FIndexName.clear();
    FFirstPosition = true;
    FLastPosition = false;
    FCurrentRecordID = {};
    FBitmap.Clear();
}

void TFVDLocalCursor::CloseTable() {
    // Conditions are dropped first. FTable is cleared before CloseTableData runs, so the cursor
    // already counts as closed if that call raises.
    if (!FTable) return;
    FFilter.reset();
    FSQLFilter = nullptr;
    FFilterCallback = nullptr;
    FRange.reset();
    FBitmap.Clear();
    TFVDTableData* table = FTable;
    FTable = nullptr;
    std::lock_guard lock(LDatabase.Lock());
    LDatabase.CloseTableData(*table);
}

void TFVDLocalCursor::SetIndexName(const std::string& IndexName) {
    TableData();
    FIndexName = IndexName;
    // FIndexName is kept even when no index matches, so AddIndex and DeleteIndex can look the name
    // up again.
    FIndexID = IndexName.empty() ? -1 : FTable->FindIndexID(IndexName);
    FRange.reset();  // a range and a distinct belong to the index they were set on
    FDistinctFieldCount = 0;
    FBitmap.Clear();
}

void TFVDLocalCursor::AddIndex(const TFVDIndexDef& def) {
    std::lock_guard lock(LDatabase.Lock());
    TableData().AddIndex(def);
    // Index ids can shift when an index is added, so the active index is found again by name.
    FIndexID = FIndexName.empty() ? -1 : FTable->FindIndexID(FIndexName);
}

void TFVDLocalCursor::DeleteIndex(const std::string& IndexName) {
    std::lock_guard lock(LDatabase.Lock());
    TableData().DeleteIndex(IndexName);
    // Ids after the deleted one moved down; an active index that is gone leaves storage order.
    FIndexID = FIndexName.empty() ? -1 : FTable->FindIndexID(FIndexName);
    FBitmap.Clear();
}

// ---- positions and bookmarks ----

void TFVDLocalCursor::RestorePosition(const TFVDCursorPosition& Position) {
    FCurrentRecordID = Position.RecordID;
    FFirstPosition = Position.FirstPosition;
    FLastPosition = Position.LastPosition;
    // A value of -1 makes the next bitmap lookup search for the record instead of trusting a
    // cached slot.
    FBitmapPos = -1;
}

void TFVDLocalCursor::SetBookmark(uint8_t* RecordBuffer, const TFVDPageItemID& RecordID, uint8_t flag) const {
    RecordID.Store(RecordBuffer + FBookmarkOffset);
    // The flag byte follows the identifier at offset 6, where FVDTableCursor reads it.
    RecordBuffer[FBookmarkOffset + 6] = flag;
}

TFVDPageItemID TFVDLocalCursor::BookmarkOf(const uint8_t* RecordBuffer) const {
    return TFVDPageItemID::Load(RecordBuffer + FBookmarkOffset);
}

void TFVDLocalCursor::SetPosition(const TFVDPageItemID& RecordID) {
    FCurrentRecordID = RecordID;
    FFirstPosition = false;
    FLastPosition = false;
}

void TFVDLocalCursor::InternalFirst() {
    // Only the flags change. FCurrentRecordID is kept, and Step starts from the edge instead of
    // from it.
    FFirstPosition = true;
    FLastPosition = false;
}

void TFVDLocalCursor::InternalLast() {
    FFirstPosition = false;
    FLastPosition = true;
}

bool TFVDLocalCursor::ReadByID(const TFVDPageItemID& RecordID, uint8_t* RecordBuffer) {
    return FTable->ReadRecord(RecordID, RecordBuffer);
}

TFVDIndexKey TFVDLocalCursor::KeyOf(const uint8_t* RecordBuffer) const {
    return FTable->Index(FIndexID).MakeKeyFromRecord(RecordBuffer);
}

// Reads the record after or before From (or the first or last record when fromEdge is set) into
// RecordBuffer, and its identifier into RecordID. It works in storage order, or along the active
// index. It returns false when there is no such record. The view's conditions are not applied
// here.
bool TFVDLocalCursor::StepFrom(bool forward, bool fromEdge, const TFVDPageItemID& From, TFVDPageItemID& RecordID,
                               uint8_t* RecordBuffer) {
    if (FIndexID < 0) {
        TFVDNavigationInfo nav;
        nav.GetRecordMode = forward ? grmNext : grmPrior;
        // Only the edge that matches the direction is set: forward from the edge means starting
        // before the first record.
        nav.FirstPosition = fromEdge && forward;
        nav.LastPosition = fromEdge && !forward;
        nav.RecordID = From;
        nav.RecordBuffer = RecordBuffer;
        FTable->GetRecordBuffer(nav);
        if (nav.GetRecordResult != grrOK) return false;
        RecordID = nav.RecordID;
        return true;
    }
    TFVDBTreeRecordIndex& index = FTable->Index(FIndexID);
    TFVDBTree& tree = index.Tree();
    TFVDKeyPath path;
    bool ok;
    if (fromEdge) {
        ok = forward ? tree.GetFirstPosition(kSession, path) : tree.GetLastPosition(kSession, path);
    } else {
        std::vector<uint8_t> from(size_t(RecordSize()), 0);
        TFVDIndexKey key;
        // From is found again by rebuilding its key from the stored record. If the record was
        // deleted, FLastKey stands in, but only when it was made for this very record on this
        // index.
        if (ReadByID(From, from.data())) {
            key = index.MakeKeyFromRecord(from.data());
        } else if (FLastKeyIndexID == FIndexID && FLastKeyRecordID == From) {
            key = FLastKey;  // deleted through another cursor: go on from where its key stood
        } else {
            return false;
        }
        uint8_t ref[TFVDPageItemID::kSize];
        From.Store(ref);
        // When the exact entry (key plus record id) is found, the walk steps one over. When the
        // entry is gone, FindByCondition lands on the nearest key strictly past the old one in the
        // walking direction.
        if (tree.FindEntry(kSession, {key.Short.data(), key.Full.data(), ref, 0}, path))
            ok = forward ? tree.Next(kSession, path) : tree.Prior(kSession, path);
        else
            ok = tree.FindByCondition(kSession, forward, path, forward ? scAbove : scBelow,
                                      {key.Short.data(), key.Full.data(), nullptr, 0});
    }
    if (!ok) return false;
    RecordID = index.RecordIDAt(kSession, path);
    if (!ReadByID(RecordID, RecordBuffer)) return false;
    // The key reached is remembered, so a later step survives this record's deletion.
    FLastKey = index.MakeKeyFromRecord(RecordBuffer);
    FLastKeyRecordID = RecordID;
    FLastKeyIndexID = FIndexID;
    return true;
}

bool TFVDLocalCursor::Step(bool forward, TFVDPageItemID& RecordID, uint8_t* RecordBuffer) {
    const bool fromEdge = forward ? FFirstPosition : FLastPosition;
    // From the opposite edge there is nothing to step to. For example, after InternalLast, a
    // forward step returns false at once.
    if (!fromEdge && (forward ? FLastPosition : FFirstPosition)) return false;
    return StepFrom(forward, fromEdge, FCurrentRecordID, RecordID, RecordBuffer);
}

// ---- restricted views ----

bool TFVDLocalCursor::IsRecordVisible(const uint8_t* RecordBuffer) {
    ScopedValue examined(FExamined, RecordBuffer);  // the record the filters read
    // A record is visible only when every set condition accepts it. The filters read it through
    // FExamined, which returns to its previous value on leaving.
    if (FFilter && !FFilter->GetResult()) return false;
    if (FSQLFilter && !FSQLFilter->GetResult()) return false;
    if (FFilterCallback && !FFilterCallback(*this, RecordBuffer)) return false;
    return true;
}

void TFVDLocalCursor::FillBitmap() {
    std::vector<TFVDPageItemID> visible;
    std::vector<uint8_t> buf(size_t(RecordSize()), 0);
    TFVDPageItemID id;
    // A range walks the index between its bounds. Without a range, equality conditions may pick
    // candidates through an index; failing that, every record is stepped through in cursor order.
    // In each case only records that pass IsRecordVisible are kept.
    if (FRange) {
        // Walk the index from the range's first entry to its last one.
        TFVDBTreeRecordIndex& index = FTable->Index(FIndexID);
        TFVDBTree& tree = index.Tree();
        TFVDKeyPath path, last;
        // An exclusive start begins at the first key above the bound; an inclusive start begins at
        // the first key not below it.
        bool ok = FRange->HasStart
                      ? tree.FindByCondition(
                            kSession, true, path, FRange->StartExclusive ? scAbove : scNotBelow,
                            {FRange->Start.Short.data(), FRange->Start.Full.data(), nullptr, FRange->StartFields})
                      : tree.GetFirstPosition(kSession, path);
        TFVDPageItemID lastID;
        bool hasLast =
            FRange->HasEnd
                ? tree.FindByCondition(kSession, false, last, FRange->EndExclusive ? scBelow : scNotAbove,
                                       {FRange->End.Short.data(), FRange->End.Full.data(), nullptr, FRange->EndFields})
                : tree.GetLastPosition(kSession, last);
        // The walk below stops at the entry whose id equals lastID. Without a last entry, the
        // range is empty.
        if (hasLast) lastID = index.RecordIDAt(kSession, last);
        // A start above the end: the first entry lies past the last one.
        if (ok && hasLast && FRange->HasStart && FRange->HasEnd) {
            TFVDPageItemID firstID = index.RecordIDAt(kSession, path);
            std::vector<uint8_t> a(buf.size()), b(buf.size());
            if (ReadByID(firstID, a.data()) && ReadByID(lastID, b.data()) &&
                CompareKeysOfRecords(a.data(), firstID, b.data(), lastID) > 0)
                ok = false;
        }
        while (ok && hasLast) {
            id = index.RecordIDAt(kSession, path);
            if (ReadByID(id, buf.data()) && IsRecordVisible(buf.data())) visible.push_back(id);
            if (id == lastID) break;
            ok = tree.Next(kSession, path);
        }
    } else if (std::vector<TFVDPageItemID> candidates; CandidatesFromIndex(candidates)) {
        for (const auto& candidate : candidates)
            if (ReadByID(candidate, buf.data()) && IsRecordVisible(buf.data())) visible.push_back(candidate);
    } else {
        // With no range and no usable equality, the walk runs in the cursor's own order, so the
        // bitmap is already in navigation order.
        bool ok = StepFrom(true, true, {}, id, buf.data());
        while (ok) {
            if (IsRecordVisible(buf.data())) visible.push_back(id);
            ok = StepFrom(true, false, id, id, buf.data());
        }
    }
    // Distinct reduces the list after visibility is applied, so it compares only visible
    // neighbours.
    if (IsDistinctApplied()) ReduceToDistinct(visible);
    // The bitmap records the table state and index id it was built for. EnsureBitmap rebuilds it
    // when either has changed.
    FBitmap.Fill(std::move(visible), FTable->TableState(), FIndexID);
}

// Keeps the first record of each run whose first FDistinctFieldCount index columns compare equal,
// honouring each column's case sensitivity. Equal values must be adjacent, which the index order
// provides. For example, with a distinct of 1 over (city, name) and rows Oslo/A, Oslo/B, Rome/C,
// only Oslo/A and Rome/C remain.
void TFVDLocalCursor::ReduceToDistinct(std::vector<TFVDPageItemID>& Records) {
    const TFVDIndexDef& def = FTable->IndexDefs()[size_t(FIndexID)];
    // The count is clipped to the index's column count.
    const size_t columns = std::min(size_t(FDistinctFieldCount), def.Columns.size());
    std::vector<int> fields;
    for (size_t k = 0; k < columns; ++k) fields.push_back(FieldNoOf(def.Columns[k].FieldName));
    std::vector<uint8_t> previous(size_t(RecordSize()), 0), current(previous.size(), 0);
    std::vector<TFVDPageItemID> kept;
    for (const auto& id : Records) {
        if (!ReadByID(id, current.data())) continue;
        // The first kept record has nothing before it, so it never counts as a duplicate.
        bool same = !kept.empty();
        for (size_t k = 0; same && k < columns; ++k) {
            TFVDVariant a, b;
            GetFieldValue(previous.data(), fields[k], a);
            GetFieldValue(current.data(), fields[k], b);
            same = a.Compare(b, false, false, def.Columns[k].CaseInsensitive) == cmprEqual;
        }
        if (!same) {
            kept.push_back(id);
            // previous always holds the last kept record. A dropped duplicate's buffer is simply
            // overwritten by the next read.
            previous.swap(current);
        }
    }
    Records = std::move(kept);
}

void TFVDLocalCursor::ApplyDistinct(int FieldCount) {
    TableData();
    // A positive count needs an active index; zero or a negative count turns distinct off.
    if (FieldCount > 0 && FIndexID < 0) throw EFVDException(native::NoActiveIndexSet);
    FDistinctFieldCount = std::max(FieldCount, 0);
    FBitmap.Clear();
}

bool TFVDLocalCursor::CandidatesFromIndex(std::vector<TFVDPageItemID>& candidates) {
    // Equalities of a field with a constant, ANDed into the filters: every visible record
    // has those values, so an index whose first columns are those fields holds them all.
    std::map<int, TFVDIndexCondition> equal;
    for (TFVDExpression* e : {FFilter.get(), FSQLFilter}) {
        if (!e || e->IsEmpty()) continue;
        for (auto& c : e->IndexConditions())
            if (c.Operator == doEQ && !c.Partial && !c.Value.IsNull() && c.FieldNo >= 0) equal.emplace(c.FieldNo, c);
    }
    if (equal.empty()) return false;
    int32_t best = -1;
    size_t bestColumns = 0;
    for (size_t i = 0; i < FTable->IndexDefs().size(); ++i) {
        size_t n = 0;
        for (const auto& col : FTable->IndexDefs()[i].Columns) {
            auto it = equal.find(FieldNoOf(col.FieldName));
            // A case-sensitive index cannot answer a case-insensitive comparison.
            if (it == equal.end() || (it->second.CaseInsensitive && !col.CaseInsensitive)) break;
            ++n;
        }
        // The index whose leading columns match the most equality fields wins, and a tie goes to
        // the active index so that no sort is needed. For example, with equalities on a and b,
        // index (a,b,c) matches 2, index (b) matches 1, and index (c,a) matches 0.
        if (n > bestColumns || (n == bestColumns && n > 0 && int32_t(i) == FIndexID)) {
            best = int32_t(i);
            bestColumns = n;
        }
    }
    // If no index leads with an equality field, the full walk decides.
    if (best < 0) return false;
    std::vector<TFVDVariant> values;
    for (size_t k = 0; k < bestColumns; ++k)
        values.push_back(equal.at(FieldNoOf(FTable->IndexDefs()[size_t(best)].Columns[k].FieldName)).Value);
    TFVDBTreeRecordIndex& index = FTable->Index(best);
    TFVDIndexKey key;
    try {
        key = index.MakeKeyFromRecord(KeyRecordFromValues(values, best).data());
    } catch (const EFVDException&) {
        return false;  // a value the field cannot hold: let the scan decide
    }
    TFVDBTree& tree = index.Tree();
    // The search compares only bestColumns leading parts, so every entry with those values
    // matches. The first and last equal entries bound the walk.
    const TFVDBTreeSearchKey search{key.Short.data(), key.Full.data(), nullptr, int(bestColumns)};
    TFVDKeyPath path, last;
    if (tree.FindByCondition(kSession, true, path, scEqual, search) &&
        tree.FindByCondition(kSession, false, last, scEqual, search)) {
        const TFVDPageItemID lastID = index.RecordIDAt(kSession, last);
        for (bool ok = true; ok; ok = tree.Next(kSession, path)) {
            candidates.push_back(index.RecordIDAt(kSession, path));
            if (candidates.back() == lastID) break;
        }
    }
    // Into the cursor's order.
    if (best != FIndexID) {
        // In storage order, ids sort by CompareRecordID. Under another index, each pair is ordered
        // by its entries in the active index.
        if (FIndexID < 0)
            std::sort(candidates.begin(), candidates.end(),
                      [&](const auto& a, const auto& b) { return FTable->CompareRecordID(a, b) < 0; });
        else
            std::sort(candidates.begin(), candidates.end(),
                      [&](const auto& a, const auto& b) { return CompareRecordsOrder(a, b) < 0; });
    }
    return true;
}

// Orders two records by where their entries stand in the active index, comparing B-tree paths
// level by level; the same id gives 0. If either entry cannot be found, storage order decides.
int TFVDLocalCursor::CompareKeysOfRecords(const uint8_t* A, const TFVDPageItemID& idA, const uint8_t* B,
                                          const TFVDPageItemID& idB) {
    // The index orders its entries: the one found first from A's key is A itself when A < B.
    TFVDBTreeRecordIndex& index = FTable->Index(FIndexID);
    if (idA == idB) return 0;
    TFVDIndexKey ka = index.MakeKeyFromRecord(A), kb = index.MakeKeyFromRecord(B);
    uint8_t ra[TFVDPageItemID::kSize], rb[TFVDPageItemID::kSize];
    idA.Store(ra);
    idB.Store(rb);
    TFVDKeyPath pa, pb;
    if (!index.Tree().FindEntry(kSession, {ka.Short.data(), ka.Full.data(), ra, 0}, pa) ||
        !index.Tree().FindEntry(kSession, {kb.Short.data(), kb.Full.data(), rb, 0}, pb))
        return FTable->CompareRecordID(idA, idB);
    // Paths compare level by level from the root.
    for (int level = 0; level < pa.Count && level < pb.Count; ++level) {
        // The first level where the entry numbers differ decides. For example, paths (0,3,1) and
        // (0,2,7) give 1.
        if (pa.Items[level].EntryNo != pb.Items[level].EntryNo)
            return pa.Items[level].EntryNo < pb.Items[level].EntryNo ? -1 : 1;
    }
    // Paths equal over their common depth give 0.
    return 0;
}

void TFVDLocalCursor::EnsureBitmap() {
    if (!FBitmap.IsCurrent(FTable->TableState(), FIndexID)) {
        FBitmapPos = -1;
        FillBitmap();
    }
}

int64_t TFVDLocalCursor::BitmapPositionOfCurrent() {
    // Fast path: the cached slot still holds the current record. Otherwise the whole bitmap is
    // searched.
    if (FBitmapPos >= 0 && FBitmapPos < FBitmap.Count() && FBitmap.At(FBitmapPos) == FCurrentRecordID)
        return FBitmapPos;
    return FBitmap.PositionOf(FCurrentRecordID);
}

bool TFVDLocalCursor::NextVisible(bool forward, TFVDPageItemID& RecordID, uint8_t* RecordBuffer) {
    EnsureBitmap();
    const int64_t count = FBitmap.Count();
    int64_t p;
    // At the matching edge, the walk starts at the first or the last slot. From the opposite edge,
    // there is nothing to move to.
    if (forward && FFirstPosition)
        p = 0;
    else if (!forward && FLastPosition)
        p = count - 1;
    else if (forward && FLastPosition)
        return false;
    else if (!forward && FFirstPosition)
        return false;
    else {
        int64_t at = BitmapPositionOfCurrent();
        // When the current record has left the view, the walk finds the first visible record not
        // before it. For example, with a bitmap [r1,r2,r3] and the current record between r1 and
        // r2, at becomes 1: Next gives r2 and Prior gives r1.
        if (at < 0) {
            // The current record left the view: continue from where it would stand.
            at = 0;
            while (at < count && CompareRecordsOrder(FBitmap.At(at), FCurrentRecordID) < 0) ++at;
            p = forward ? at : at - 1;
        } else {
            p = forward ? at + 1 : at - 1;
        }
    }
    // Past either end there is no record, and the caller moves to that edge.
    if (p < 0 || p >= count) return false;
    RecordID = FBitmap.At(p);
    if (!ReadByID(RecordID, RecordBuffer)) return false;
    FBitmapPos = p;
    return true;
}

TFVDGetRecordResult TFVDLocalCursor::GetRecordBuffer(uint8_t* RecordBuffer, TFVDGetRecordMode Mode) {
    TableData();
    std::lock_guard lock(FTable->Lock());
    // An empty table reads as EOF in every mode, grmCurrent included.
    if (FTable->RecordCount() == 0) return grrEOF;
    if (Mode == grmCurrent) {
        // At an edge there is no current record.
        if (FFirstPosition || FLastPosition) return grrError;
        if (!ReadByID(FCurrentRecordID, RecordBuffer)) return grrError;
        // A current record that no longer passes the view's conditions reads as an error.
        if (IsViewRestricted() && !IsRecordVisible(RecordBuffer)) return grrError;
        SetBookmark(RecordBuffer, FCurrentRecordID, bfCurrent);
        return grrOK;
    }
    const bool forward = Mode == grmNext;
    TFVDPageItemID id;
    bool found;
    if (IsViewRestricted()) {
        found = NextVisible(forward, id, RecordBuffer);
    } else {
        found = Step(forward, id, RecordBuffer);
    }
    // Running off the end moves the cursor to that edge, so a step back in the other direction
    // restarts from the last or first record.
    if (!found) {
        if (forward)
            InternalLast();
        else
            InternalFirst();
        return forward ? grrEOF : grrBOF;
    }
    SetPosition(id);
    SetBookmark(RecordBuffer, id, bfCurrent);
    return grrOK;
}

int64_t TFVDLocalCursor::GetRecordCount() {
    TableData();
    std::lock_guard lock(FTable->Lock());
    if (!IsViewRestricted()) return FTable->RecordCount();
    EnsureBitmap();
    return FBitmap.Count();
}

int64_t TFVDLocalCursor::GetRecNo() {
    TableData();
    std::lock_guard lock(FTable->Lock());
    // -1 at an edge; record numbers count from 1.
    if (FFirstPosition || FLastPosition) return -1;
    if (IsViewRestricted()) {
        EnsureBitmap();
        int64_t p = BitmapPositionOfCurrent();
        return p < 0 ? -1 : p + 1;
    }
    if (FIndexID >= 0) {
        std::vector<uint8_t> buf(size_t(RecordSize()), 0);
        if (!ReadByID(FCurrentRecordID, buf.data())) return -1;
        // Under an index, the record's key locates its entry, and the index counts its position
        // from there.
        return FTable->Index(FIndexID).GetRecNoByRecordID(kSession, KeyOf(buf.data()), FCurrentRecordID);
    }
    return FTable->GetRecNo(FCurrentRecordID);
}

bool TFVDLocalCursor::SetRecNo(int64_t RecNo) {
    TableData();
    std::lock_guard lock(FTable->Lock());
    // Numbers below 1 are raised to 1. Numbers above the count return false without moving.
    if (RecNo < 1) RecNo = 1;
    if (IsViewRestricted()) {
        EnsureBitmap();
        if (RecNo > FBitmap.Count()) return false;
        // The slot is cached, so the next step needs no search.
        FBitmapPos = RecNo - 1;
        SetPosition(FBitmap.At(RecNo - 1));
        return true;
    }
    if (RecNo > FTable->RecordCount()) return false;
    if (FIndexID >= 0) {
        SetPosition(FTable->Index(FIndexID).GetRecordIDByRecNo(kSession, RecNo));
        return true;
    }
    const TFVDPageItemID id = FTable->RecordIDByRecNo(RecNo);
    if (id.PageNo < 0 && id.PageItemNo == 0) return false;
    SetPosition(id);
    return true;
}

int TFVDLocalCursor::CompareRecordsOrder(const TFVDPageItemID& A, const TFVDPageItemID& B) {
    TableData();
    std::lock_guard lock(FTable->Lock());
    if (FIndexID >= 0) {
        std::vector<uint8_t> a(size_t(RecordSize()), 0), b(a.size(), 0);
        const bool readA = ReadByID(A, a.data()), readB = ReadByID(B, b.data());
        // An unreadable record sorts first. A is checked before B, so two unreadable records give
        // -1.
        if (!readA) return -1;
        if (!readB) return 1;
        return CompareKeysOfRecords(a.data(), A, b.data(), B);
    }
    return FTable->CompareRecordID(A, B);
}

// ---- key searches, ranges, filters ----

std::vector<uint8_t> TFVDLocalCursor::KeyRecordFromValues(const std::vector<TFVDVariant>& Values, int32_t IndexID) {
    // An IndexID of -1 means the active index.
    const TFVDIndexDef& def = FTable->IndexDefs()[size_t(IndexID < 0 ? FIndexID : IndexID)];
    // More values than index columns raise an error; fewer values make a partial key over the
    // leading columns.
    if (Values.size() > def.Columns.size())
        throw EFVDException(native::InvalidConditionNumberCount, int(Values.size()), int(def.Columns.size()));
    std::vector<uint8_t> key = AllocateRecordBuffer();
    // Fields the values do not name keep their init values, since only the leading columns matter
    // to the key.
    InternalInitRecord(key.data(), false);
    for (size_t i = 0; i < Values.size(); ++i) {
        const int field = FieldNoOf(def.Columns[i].FieldName);
        if (field < 0) throw EFVDException(native::CannotFindField, def.Columns[i].FieldName);
        SetFieldValue(key.data(), field, Values[i]);
    }
    return key;
}

// Condition is one of the index search conditions. The first entry that meets it is found, then
// entries are walked forward until one is both readable and visible in the view.
bool TFVDLocalCursor::FindKey(const std::vector<TFVDVariant>& Values, int Condition) {
    TableData();
    if (FIndexID < 0) throw EFVDException(native::NoActiveIndexSet);
    std::lock_guard lock(FTable->Lock());
    // In an empty table, nothing is found.
    if (FTable->RecordCount() == 0) return false;
    TFVDBTreeRecordIndex& index = FTable->Index(FIndexID);
    std::vector<uint8_t> keyRecord = KeyRecordFromValues(Values);
    TFVDIndexKey key = index.MakeKeyFromRecord(keyRecord.data());
    const int fields = int(Values.size());
    TFVDKeyPath path;
    if (!index.Tree().FindByCondition(kSession, true, path, Condition,
                                      {key.Short.data(), key.Full.data(), nullptr, fields}))
        return false;
    std::vector<uint8_t> buf(size_t(RecordSize()), 0);
    TFVDPageItemID last;
    TFVDKeyPath lastPath;
    // For scEqual, the last equal entry bounds the walk, so the search never lands on a larger
    // key. Other conditions may walk to the end of the index.
    const bool bounded =
        Condition == scEqual && index.Tree().FindByCondition(kSession, false, lastPath, scEqual,
                                                             {key.Short.data(), key.Full.data(), nullptr, fields});
    if (bounded) last = index.RecordIDAt(kSession, lastPath);
    for (;;) {
        TFVDPageItemID id = index.RecordIDAt(kSession, path);
        if (ReadByID(id, buf.data()) && (!IsViewRestricted() || IsRecordVisible(buf.data()))) {
            // Once found, the record becomes the position, the cached bitmap slot is dropped, and
            // its key is remembered for stepping.
            SetPosition(id);
            FBitmapPos = -1;
            FLastKey = index.MakeKeyFromRecord(buf.data());
            FLastKeyRecordID = id;
            FLastKeyIndexID = FIndexID;
            return true;
        }
        if ((bounded && id == last) || !index.Tree().Next(kSession, path)) return false;
    }
}

bool TFVDLocalCursor::FindNearest(const std::vector<TFVDVariant>& Values, bool Exclusive) {
    // Exclusive finds the first key above the values; inclusive finds the first key not below
    // them. For example, with keys 10, 20, 30 and values {20}, inclusive gives 20 and exclusive
    // gives 30.
    return FindKey(Values, Exclusive ? scAbove : scNotBelow);
}

bool TFVDLocalCursor::Locate(const std::vector<std::string>& fieldNames, const std::vector<TFVDVariant>& Values,
                             bool CaseInsensitive, bool partialKey) {
    TableData();
    TFVDExpression search;
    // The expression is parsed before the lock is taken, so a bad field name raises without
    // touching the table.
    search.ParseForLocate(this, fieldNames, Values, CaseInsensitive, partialKey);
    std::lock_guard lock(FTable->Lock());
    TFVDPageItemID id;
    if (!FirstMatch(search, id)) return false;
    SetPosition(id);
    FBitmapPos = -1;
    return true;
}

bool TFVDLocalCursor::IsAnyRecordMatchCondition(const std::string& FieldName, TFVDDataOperator Operator,
                                                const TFVDVariant& Value) {
    TableData();
    TFVDExpression condition;
    condition.ParseForIsAnyRecordMatchCondition(this, FieldName, Operator, Value);
    std::lock_guard lock(FTable->Lock());
    TFVDPageItemID id;
    return FirstMatch(condition, id);
}

// Walks from the start in cursor order, without the bitmap, and returns the first visible record
// the condition accepts. Locate therefore finds the first match in the current order.
bool TFVDLocalCursor::FirstMatch(TFVDExpression& condition, TFVDPageItemID& recordId) {
    std::vector<uint8_t> buf(size_t(RecordSize()), 0);
    for (bool ok = StepFrom(true, true, {}, recordId, buf.data()); ok;
         ok = StepFrom(true, false, recordId, recordId, buf.data())) {
        if (IsViewRestricted() && !IsRecordVisible(buf.data())) continue;
        ScopedValue<const uint8_t*> examined(FExamined, buf.data());  // the record the condition reads
        if (condition.GetResult()) return true;
    }
    return false;
}

void TFVDLocalCursor::ApplyRange(const std::vector<TFVDVariant>& Start, bool startExclusive,
                                 const std::vector<TFVDVariant>& End, bool endExclusive) {
    TableData();
    if (FIndexID < 0) throw EFVDException(native::NoActiveIndexSet);
    auto range = std::make_unique<Range>();
    TFVDBTreeRecordIndex& index = FTable->Index(FIndexID);
    if (!Start.empty()) {
        range->HasStart = true;
        // The key is built from values over the active index's leading columns.
        range->Start = index.MakeKeyFromRecord(KeyRecordFromValues(Start).data());
        range->StartFields = int(Start.size());
        range->StartExclusive = startExclusive;
    }
    if (!End.empty()) {
        range->HasEnd = true;
        range->End = index.MakeKeyFromRecord(KeyRecordFromValues(End).data());
        range->EndFields = int(End.size());
        range->EndExclusive = endExclusive;
    }
    FRange = std::move(range);
    FBitmap.Clear();
    // Setting a range returns the position to before its first record.
    InternalFirst();
}

void TFVDLocalCursor::ResetRange() {
    FRange.reset();
    FBitmap.Clear();
}

void TFVDLocalCursor::ActivateFilters(const std::string& filterText, bool CaseInsensitive, bool partialCompare) {
    TableData();
    auto filter = std::make_unique<TFVDExpression>();
    filter->ParseForFilter(this, filterText, partialCompare, CaseInsensitive);
    FFilter = std::move(filter);
    // A parse error raises before FFilter is replaced, leaving the old filter in place.
    FBitmap.Clear();
}

void TFVDLocalCursor::DeactivateFilters() {
    FFilter.reset();
    FBitmap.Clear();
}

void TFVDLocalCursor::SetSQLFilter(TFVDExpression* Condition) {
    // Only the pointer is stored, and CloseTable drops it without deleting it. The caller keeps
    // the expression alive while it is set.
    FSQLFilter = Condition;
    FBitmap.Clear();
}

void TFVDLocalCursor::SetFilterRecordCallback(FilterRecordCallback callback) {
    FFilterCallback = std::move(callback);
    FBitmap.Clear();
}

}  // namespace fvd
