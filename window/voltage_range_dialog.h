#pragma once

// The "Voltage range…" question of the chart's menu: the sweep's start, stop
// and step in V, typed in three fields of a small modal dialog that shows the
// range in use, read as the window reads its input fields.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/sweep.h"

class QWidget;

namespace ivcurve {

// Start, stop and step as the fields hold them.
using VoltageRangeTexts = std::array<std::string, 3>;

// Asks the user for the three texts, showing current; none when the user cancels.
using VoltageRangeAsker = std::function<std::optional<VoltageRangeTexts>(
    QWidget* parent, const VoltageRangeTexts& current)>;

// Installs the asker and returns the one it replaces.
VoltageRangeAsker InstallVoltageRangeAsker(VoltageRangeAsker asker);

// The asker installed from the start: the modal dialog, OK and Cancel.
std::optional<VoltageRangeTexts> AskVoltageRangeTexts(QWidget* parent,
                                                      const VoltageRangeTexts& current);

// Asks with the installed asker for a range in place of current; none when the
// user cancels. A text that is not a number raises the field reader's error, a
// range no sweep can walk EInvalidVoltageRange.
std::optional<VoltageRange> AskVoltageRange(QWidget* parent, const VoltageRange& current,
                                            char separator);

}  // namespace ivcurve
