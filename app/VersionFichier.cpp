#include "app/VersionFichier.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

#define FVD_STR2(x) #x
#define FVD_STR(x) FVD_STR2(x)

namespace fvd {

// The version resource: kept in every program that links this file, found by its tag.
extern const char kVersionResource[];
[[gnu::used]] const char kVersionResource[] =
    "\x01" "FVDFILEVERSION=" FVD_STR(FVD_VERSION_MAJOR) "." FVD_STR(FVD_VERSION_MINOR) "."
    FVD_STR(FVD_VERSION_RELEASE) "." FVD_STR(FVD_VERSION_BUILD) "\x01";

FileVersion BuildVersion() {
    return {FVD_VERSION_MAJOR, FVD_VERSION_MINOR, FVD_VERSION_RELEASE, FVD_VERSION_BUILD};
}

FileVersion VersionFichier(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // The tag also appears in the code that searches for it; only the one followed by
    // four numbers and the closing mark is the resource.
    static const QRegularExpression resource(
        QStringLiteral("\\x01FVDFILEVERSION=(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\x01"));
    const QRegularExpressionMatch match = resource.match(QString::fromLatin1(bytes));
    if (!match.hasMatch()) return {};
    auto part = [&](int i) { return uint16_t(match.captured(i).toUInt()); };
    return {part(1), part(2), part(3), part(4)};
}

}  // namespace fvd
