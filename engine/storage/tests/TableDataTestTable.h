// A table shaped like the dossier's: one field of every type the dossier uses (AutoInc,
// Integer, SmallInt, Float, String(40), Memo, Date, DateTime), a primary index on the
// auto-increment code and a case-insensitive index on the label, plus helpers that write and
// read raw in-memory records. Shared by the table data, cursor and temporary table tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/catalogue/FieldDef.h"
#include "engine/storage/catalogue/IndexDef.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd::test {

enum TestField { fCode, fNum, fSmall, fMt, fLib, fMemo, fDt, fDth, kTestFieldCount };

inline TFVDFieldDef TestFieldDef(const std::string& name, TFVDAdvancedFieldType type, TFVDBaseFieldType base,
                                 int32_t size = 0) {
    TFVDFieldDef f;
    f.Name = name;
    f.AdvancedFieldType = type;
    f.BaseFieldType = base;
    f.FieldSize = size;
    if (IsAutoIncType(type)) f.AutoincInitialValue = 0;
    return f;
}

inline std::vector<TFVDFieldDef> TestFields() {
    return {TestFieldDef("Code", aftAutoInc, bftSignedInt32),      TestFieldDef("Num", aftInteger, bftSignedInt32),
            TestFieldDef("Small", aftSmallint, bftSignedInt16),    TestFieldDef("Mt", aftDouble, bftDouble),
            TestFieldDef("Lib", aftString, bftVarchar, 40),        TestFieldDef("Memo", aftMemo, bftClob),
            TestFieldDef("Dt", aftDate, bftDate),                  TestFieldDef("Dth", aftDateTime, bftDateTime)};
}

inline TFVDIndexDef TestIndex(const std::string& name, std::vector<std::string> fields, bool primary,
                              bool caseInsensitive = false) {
    TFVDIndexDef d;
    d.Name = name;
    d.Primary = primary;
    d.Unique = primary;
    for (auto& f : fields) d.Columns.push_back({f, false, caseInsensitive, 20});
    return d;
}

inline std::vector<TFVDIndexDef> TestIndexes() {
    return {TestIndex("idxPrimaryKey", {"Code"}, true), TestIndex("I_Lib", {"Lib"}, false, true)};
}

// Raw access to in-memory records laid out by the field definitions (offsets computed).
class RawRecord {
public:
    explicit RawRecord(std::vector<TFVDFieldDef> fields) : F(std::move(fields)) {
        RecalcFieldOffsets(F);
        size = (F.size() + 7) / 8;
        for (auto& f : F) size = std::max(size, size_t(f.MemoryOffset + f.MemoryDataSize));
    }
    std::vector<uint8_t> New() const {
        std::vector<uint8_t> r(size, 0);
        for (size_t i = 0; i < F.size(); ++i) RecordLayout::SetNull(r.data(), int32_t(i), true);
        return r;
    }
    template <typename T>
    void Put(std::vector<uint8_t>& r, int field, T v) const {
        std::memcpy(r.data() + F[size_t(field)].MemoryOffset, &v, sizeof v);
        RecordLayout::SetNull(r.data(), field, false);
    }
    void PutText(std::vector<uint8_t>& r, int field, const std::string& s) const {
        std::memset(r.data() + F[size_t(field)].MemoryOffset, 0, size_t(F[size_t(field)].MemoryDataSize));
        std::memcpy(r.data() + F[size_t(field)].MemoryOffset, s.data(), s.size());
        RecordLayout::SetNull(r.data(), field, s.empty());
    }
    template <typename T>
    T Get(const uint8_t* r, int field) const {
        T v;
        std::memcpy(&v, r + F[size_t(field)].MemoryOffset, sizeof v);
        return v;
    }
    std::string Text(const uint8_t* r, int field) const {
        return std::string(reinterpret_cast<const char*>(r + F[size_t(field)].MemoryOffset));
    }
    bool IsNull(const uint8_t* r, int field) const { return RecordLayout::IsNull(r, field); }

    std::vector<TFVDFieldDef> F;
    size_t size = 0;
};

// The values of test row i (the code is left to the auto-increment).
struct TestRow {
    int32_t num;
    int16_t small;
    double mt;
    std::string lib;
    std::vector<uint8_t> memo;
    int32_t dt;
    double dth;
};

inline TestRow MakeTestRow(int i) {
    TestRow r;
    r.num = i * 7 - 1000;
    r.small = int16_t(i % 300 - 150);
    r.mt = i * 1.25 - 3.5;
    r.lib = (i % 2 ? "libelle " : "LIBELLE ") + std::to_string((i * 37) % 1000);
    // Most memos are short; a few run to megabytes and take pages of their own.
    const size_t memoSize = i % 997 == 5 ? size_t(1 + i % 3) * 1024 * 1024 : size_t(i % 5 == 0 ? 0 : 20 + i % 300);
    r.memo.resize(memoSize);
    for (size_t k = 0; k < memoSize; ++k) r.memo[k] = uint8_t('a' + (k * 31 + size_t(i)) % 26);
    r.dt = 693594 + 40000 + i;
    r.dth = 40000.5 + i / 1000.0;
    return r;
}

}  // namespace fvd::test
