#pragma once

// The user's settings of the program: an INI file in the user's folder of
// settings, ~/.config/ivcurve/ivcurve.ini on Linux.

#include <QSettings>
#include <QString>

namespace ivcurve {

inline QSettings UserSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ivcurve"),
                   QStringLiteral("ivcurve"));
}

}  // namespace ivcurve
