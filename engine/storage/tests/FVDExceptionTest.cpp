// Engine errors carry their five-digit code in the message and survive arguments that do not fit the format.
#include "engine/storage/FVDException.h"

#include <gtest/gtest.h>

using fvd::EFVDException;

// The message is the printf-style text plus " - Native error: " and the code padded to five
// digits, so 85 becomes 00085. NativeError() returns the number unpadded.
TEST(EFVDException, MessageCarriesFiveDigitCode) {
    struct Case { EFVDException e; const char* what; int code; };
    const Case cases[] = {
        {EFVDException(20153, "Invalid page type. Possible data corruption. Expecting type %d, but found %d", 3, 7),
         "Invalid page type. Possible data corruption. Expecting type 3, but found 7 - Native error: 20153", 20153},
        {EFVDException(85, "Table '%s' not found", "Ecri"), "Table 'Ecri' not found - Native error: 00085", 85},
        {EFVDException(10029, "Dataset is not opened"), "Dataset is not opened - Native error: 10029", 10029},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.e.what(), c.what);
        EXPECT_EQ(c.e.NativeError(), c.code);
    }
}

TEST(EFVDException, ArgumentsThatDoNotFitLeaveTheTextUnformatted) {
    struct Case { EFVDException e; const char* what; };
    // The three mismatches are an int for %s, a %d with no value, and a value with no specifier.
    // In each, the format is kept raw with " Arguments are invalid!" added before the code.
    const Case cases[] = {
        {EFVDException(30064, "Unexpected token '%s' found", 12), "Unexpected token '%s' found Arguments are invalid! - Native error: 30064"},
        {EFVDException(1, "Value %d"), "Value %d Arguments are invalid! - Native error: 00001"},
        {EFVDException(1, "No argument", 5), "No argument Arguments are invalid! - Native error: 00001"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.e.what(), c.what);
}
