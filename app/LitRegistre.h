// The two places the wizard reads from the user's configuration. A registry key
// "\Software\<Organisation>\<Application>[\<group>...]" is looked up in the QSettings of that
// organisation and application; the "Personal" shell folder is the user's documents folder.
#pragma once

#include <QString>

namespace fvd {

// The string value, or defaultValue when the key or the value is missing.
QString LitRegistre(const QString& key, const QString& name, const QString& defaultValue);

// The user's documents folder; the home folder when the desktop names none.
QString DocumentsFolder();

}  // namespace fvd
