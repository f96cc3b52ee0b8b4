// One decoded column value, already in the form the exported database stores: integers
// (Long, Integer, Byte, Boolean 0/1, Currency in ten-thousandths), reals (Double, Single,
// DateTime as an OLE date), UTF-8 text (Text, Memo, GUID, Numeric), bytes (OLE, Binary).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fvd {

struct MnyValue {
    enum class Kind { Null, Integer, Real, Text, Blob };

    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;
    std::vector<uint8_t> blob;

    static MnyValue Null() { return {}; }
    static MnyValue Integer(int64_t v) { MnyValue x; x.kind = Kind::Integer; x.integer = v; return x; }
    static MnyValue Real(double v) { MnyValue x; x.kind = Kind::Real; x.real = v; return x; }
    static MnyValue Text(std::string v) { MnyValue x; x.kind = Kind::Text; x.text = std::move(v); return x; }
    static MnyValue Blob(std::vector<uint8_t> v) { MnyValue x; x.kind = Kind::Blob; x.blob = std::move(v); return x; }

    bool isNull() const { return kind == Kind::Null; }
};

}  // namespace fvd
