/*
 * Builds engine error texts from a printf-like format and typed arguments. FormatMessage scans the
 * format and passes each conversion, with its flags, width and precision, to FormatOne. FormatOne
 * checks the argument's variant type and formats the piece with snprintf. On any mismatch the
 * constructor keeps the raw format plus " Arguments are invalid!"; the native code is appended
 * either way.
 */
#include "engine/storage/base/FVDException.h"

#include <cstdio>

namespace fvd {

namespace {

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool FormatOne(const std::string& conversion, char conv, const FormatArg& arg, std::string& out) {
    char buf[512];
    int n = 0;
    switch (conv) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'c': {
        if (!std::holds_alternative<int64_t>(arg)) return false;
        long long v = std::get<int64_t>(arg);
        // Integer conversions gain "ll" to match the int64 argument, so "%5d" becomes "%5lld"; %c
        // instead passes an int.
        std::string f = conversion + "ll" + conv;
        if (conv == 'c') f = conversion + "c";
        n = conv == 'c' ? std::snprintf(buf, sizeof buf, f.c_str(), int(v))
                        : std::snprintf(buf, sizeof buf, f.c_str(), v);
        break;
    }
    case 'f': case 'g': case 'e': case 'G': case 'E': {
        double v;
        if (std::holds_alternative<double>(arg)) v = std::get<double>(arg);
        else if (std::holds_alternative<int64_t>(arg)) v = double(std::get<int64_t>(arg));
        else return false;
        n = std::snprintf(buf, sizeof buf, (conversion + conv).c_str(), v);
        break;
    }
    case 's': {
        if (!std::holds_alternative<std::string>(arg)) return false;
        const std::string& s = std::get<std::string>(arg);
        // A bare %s is appended whole; with flags or width it goes through the 512-byte buffer.
        if (conversion == "%") { out += s; return true; }
        n = std::snprintf(buf, sizeof buf, (conversion + "s").c_str(), s.c_str());
        break;
    }
    default:
        return false;
    }
    if (n < 0) return false;
    // snprintf returns the untruncated length, so a piece longer than 511 bytes is cut to what
    // fits in buf.
    out.append(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
    return true;
}

}  // namespace

bool FormatMessage(const std::string& format, const std::vector<FormatArg>& args, std::string& out) {
    out.clear();
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') { out += c; continue; }
        if (i + 1 < format.size() && format[i + 1] == '%') { out += '%'; ++i; continue; }
        size_t j = i + 1;
        while (j < format.size() && IsFlag(format[j])) ++j;
        while (j < format.size() && IsDigit(format[j])) ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && IsDigit(format[j])) ++j;
        }
        // Length modifiers are not skipped, so "%ld" reaches FormatOne with 'l' and fails; a
        // format ending after '%' fails too.
        if (j >= format.size() || next >= args.size()) return false;
        if (!FormatOne(format.substr(i, j - i), format[j], args[next++], out)) return false;
        i = j;
    }
    // Leftover arguments also fail: "No argument" with one argument ends with next 0 against size
    // 1.
    return next == args.size();
}

EFVDException::EFVDException(int nativeCode, ErrorKind kind, const char* format, const std::vector<FormatArg>& args)
    : Error(kind, "", nativeCode) {
    if (!FormatMessage(format, args, FMessage)) FMessage = std::string(format) + " Arguments are invalid!";
    char code[16];
    // Example: code 85 becomes "00085".
    std::snprintf(code, sizeof code, "%05d", nativeCode);
    SetWhat(FMessage + " - Native error: " + code);
}

}  // namespace fvd
