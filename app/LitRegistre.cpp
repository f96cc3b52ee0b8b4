/*
 * Maps a backslash registry-style key onto QSettings, and finds the documents folder. LitRegistre
 * takes the second and third parts of the key as organisation and application, opens any further
 * parts as one nested group, and reads the value there.
 */
#include "app/LitRegistre.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace fvd {

QString LitRegistre(const QString& key, const QString& name, const QString& defaultValue) {
    const QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    // "\Software\Org\App\Prefs" reads from organisation Org, application App, group "Prefs". A key
    // with fewer than three parts, or whose first part is not "Software" in any case, gives the
    // default.
    if (parts.size() < 3 || parts[0].compare(u"Software", Qt::CaseInsensitive) != 0)
        return defaultValue;
    QSettings settings(parts[1], parts[2]);
    const QStringList groups = parts.mid(3);
    if (!groups.isEmpty()) settings.beginGroup(groups.join(u'/'));
    const QVariant value = settings.value(name);
    return value.isValid() ? value.toString() : defaultValue;
}

QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

}  // namespace fvd
