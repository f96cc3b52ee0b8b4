// The application error report: for an inconsistency that ends the program. It shows the
// report window with the error's source, routine, code, time and message, copies the same
// lines to the clipboard, and then asks the main form to close. The caller aborts silently
// afterwards so that its work unwinds.
#pragma once

#include "engine/storage/base/FVDException.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace fvd {

// The ten lines of the report, as shown and as copied.
QStringList ErreurAppliLines(const QString& source, const QString& routine, int code,
                             const QString& message, const QDateTime& when);

// The message format is filled printf-style with type-checked arguments.
void AfficheErreurAppli(const QString& source, const QString& routine, int code,
                        const std::string& format, const std::vector<FormatArg>& args);

template <typename... Args>
void AfficheErreurAppli(const QString& source, const QString& routine, int code,
                        const std::string& format, const Args&... args) {
    AfficheErreurAppli(source, routine, code, format, std::vector<FormatArg>{ToFormatArg(args)...});
}

}  // namespace fvd
