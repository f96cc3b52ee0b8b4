// Engine errors carry their five-digit code in the message, take their kind from the table of native
// errors (or from the system failure behind them) and survive arguments that do not fit the format.
#include "engine/storage/base/FVDException.h"

#include <gtest/gtest.h>

using namespace fvd;

// Each case checks the whole what() text: the message, then " - Native error: ", then the code
// padded to five digits (85 gives "00085"). It also checks that NativeCode returns the same
// number.
TEST(EFVDException, MessageCarriesFiveDigitCode) {
    struct Case { EFVDException e; const char* what; int code; };
    const Case cases[] = {
        {EFVDException(native::InvalidPageTypeCorruption, 3, 7),
         "Invalid page type. Possible data corruption. Expecting type 3, but found 7 - Native error: 20153", 20153},
        {EFVDException(NativeError{85, ErrorKind::Internal, "Table '%s' not found"}, "Ecri"),
         "Table 'Ecri' not found - Native error: 00085", 85},
        {EFVDException(native::DatasetNotOpened), "Dataset is not opened - Native error: 10029", 10029},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.e.what(), c.what);
        EXPECT_EQ(c.e.NativeCode(), c.code);
    }
}

// Covers three misfits: the wrong kind (an integer for %s), too few arguments (none for %d) and
// too many (one for a format without conversions). Each leaves the format as written, followed by
// " Arguments are invalid!" before the code suffix.
TEST(EFVDException, ArgumentsThatDoNotFitLeaveTheTextUnformatted) {
    struct Case { EFVDException e; const char* what; };
    const Case cases[] = {
        {EFVDException(NativeError{30064, ErrorKind::Internal, "Unexpected token '%s' found"}, 12),
         "Unexpected token '%s' found Arguments are invalid! - Native error: 30064"},
        {EFVDException(NativeError{1, ErrorKind::Internal, "Value %d"}),
         "Value %d Arguments are invalid! - Native error: 00001"},
        {EFVDException(NativeError{1, ErrorKind::Internal, "No argument"}, 5),
         "No argument Arguments are invalid! - Native error: 00001"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.e.what(), c.what);
}

// The kind comes from the native entry unless WithCause replaces it. A Locked cause gives
// ErrorKind::Locked and any other cause gives Io, while the native code stays 10104.
TEST(EFVDException, KindComesFromTheTableOrFromTheSystemCause) {
    // id names the case in failure output, since the loop's checks otherwise do not say which case
    // failed.
    struct Case {
        const char* id;
        EFVDException e;
        ErrorKind kind;
        int code;
    };
    // In the "caller's code" case the code 20213 comes from the caller, while the kind still comes
    // from the message entry.
    const Case cases[] = {
        {"refused key", EFVDException(native::KeyViolationIndexHoldsKey, "PK"), ErrorKind::KeyViolation, 20114},
        {"damaged page", EFVDException(native::InvalidPageTypeCorruption, 3, 7), ErrorKind::Corrupt, 20153},
        {"unknown table", EFVDException(native::TableNotFoundByName, "Ecri"), ErrorKind::Usage, 10028},
        {"caller's code", EFVDException(20213, native::DatabaseIsLocked), ErrorKind::Locked, 20213},
        {"full disk", EFVDException(native::CannotCreateFile, "/d").WithCause(platform::SystemCause::DiskFull, 28),
         ErrorKind::Io, 10104},
        {"held file", EFVDException(native::CannotCreateFile, "/d").WithCause(platform::SystemCause::Locked, 11),
         ErrorKind::Locked, 10104},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.e.Kind(), c.kind) << c.id;
        EXPECT_EQ(c.e.NativeCode(), c.code) << c.id;
        const Error& base = c.e;  // callers that catch the one base see the same kind and code
        EXPECT_EQ(base.Kind(), c.kind) << c.id;
    }
}
