// Engine failures: a message built from a format and its arguments, and a native code.
// The text is always "<message> - Native error: <five-digit code>", so the code and the
// message can never disagree. Formatting is type-checked: arguments that do not fit the
// format leave it unformatted, followed by " Arguments are invalid!". A failure that came
// from the operating system also carries its cause (disk full, locked, read-only, ...), so
// the user's boundary can say it in the user's words; its kind is then Io or Locked.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/storage/base/NativeErrors.h"
#include "platform/EnvError.h"
#include "platform/Error.h"

namespace fvd {

using FormatArg = std::variant<int64_t, double, std::string>;

// printf-like formatting restricted to %d %i %u %x %X %s %f %g %e %c %% with optional
// flags, width and precision. Returns false when an argument is missing, left over or
// of the wrong kind for its conversion.
bool FormatMessage(const std::string& format, const std::vector<FormatArg>& args, std::string& out);

inline FormatArg ToFormatArg(const std::string& s) { return s; }
inline FormatArg ToFormatArg(const char* s) { return std::string(s ? s : ""); }
inline FormatArg ToFormatArg(double d) { return d; }
inline FormatArg ToFormatArg(float d) { return double(d); }
template <typename T>
  requires std::is_integral_v<T>
inline FormatArg ToFormatArg(T v) { return int64_t(v); }

class EFVDException : public Error {
public:
    // A failure with a code of its own, from the table of native errors.
    template <typename... Args>
    explicit EFVDException(const NativeError& error, const Args&... args)
        : EFVDException(error.code, error.kind, error.format, std::vector<FormatArg>{ToFormatArg(args)...}) {}

    // A message served to several callers, each giving its own code.
    template <typename... Args>
    EFVDException(int nativeCode, const NativeMessage& message, const Args&... args)
        : EFVDException(nativeCode, message.kind, message.format, std::vector<FormatArg>{ToFormatArg(args)...}) {}

    // The message without the " - Native error: nnnnn" suffix.
    const std::string& Message() const { return FMessage; }

    // The operating system's failure behind this one: SystemCause::None when there is none.
    platform::SystemCause Cause() const { return FCause; }
    int SystemError() const { return FSystemError; }
    EFVDException& WithCause(platform::SystemCause cause, int systemError) {
        FCause = cause;
        FSystemError = systemError;
        SetKind(cause == platform::SystemCause::Locked ? ErrorKind::Locked : ErrorKind::Io);
        return *this;
    }

private:
    EFVDException(int nativeCode, ErrorKind kind, const char* format, const std::vector<FormatArg>& args);

    std::string FMessage;
    platform::SystemCause FCause = platform::SystemCause::None;
    int FSystemError = 0;
};

}  // namespace fvd
