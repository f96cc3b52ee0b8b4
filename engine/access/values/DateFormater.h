// The date format mini-language of TODATE and TOSTRING: a format text split into tokens
// (YYYY, MM, DD, HH24, NN, SS, AMPM...; quoted and other text is literal), used to write a
// date-time as text and to read one back. Reading fails with an engine error on digits that
// are no number, an hour word other than AM/PM, or a date or time out of range.
#pragma once

#include "engine/access/values/DateTimeValues.h"

#include <string>
#include <vector>

namespace fvd {

enum TDateFormatType {
    dfYYYY, dfYY, dfYEAR, dfQ, dfMONTH, dfMON, dfMM, dfM, dfRM, dfDDD, dfDD, dfDAY, dfDY, dfDW, dfD,
    dfHH12, dfHH24, dfHH, dfH12, dfH24, dfH, dfNN, dfN, dfSS, dfS, dfAMPM, dfText,
};

class TDateFormater {
public:
    struct Token {
        TDateFormatType Type;
        std::string Text;  // the token's own text in the format (the literal for dfText)
    };

    explicit TDateFormater(const std::string& format);

    const std::vector<Token>& Tokens() const { return FTokens; }
    std::string ToString(TFVDDateTime value) const;
    TFVDDateTime ToDate(const std::string& text) const;

private:
    std::vector<Token> FTokens;
};

}  // namespace fvd
