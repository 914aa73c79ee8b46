#include "window/isolated_user_settings.h"

// Before main(), and so before any window of the tests reads its settings.
static const bool UserSettingsIsolated = (ivcurve::IsolateUserSettings(), true);
