#pragma once

// Points the program's user settings at a fresh folder of the test process's
// own, so that no test reads or writes the user's real settings and every
// process starts with none. Called before the first settings are read.

#include <QSettings>
#include <QTemporaryDir>

namespace ivcurve {

inline void IsolateUserSettings() {
  static QTemporaryDir folder;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

}  // namespace ivcurve
