#pragma once

// The "Voltage range…" question of the chart's menu: the sweep's start, stop
// and step in V, typed in three fields of a small modal dialog that shows the
// range in use, read as the window reads its input fields. The dialog refuses
// what a run would refuse, with the run's message, and stays open with the
// texts as typed.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/sweep.h"

class QWidget;

namespace ivcurve {

// Start, stop and step as the fields hold them.
using VoltageRangeTexts = std::array<std::string, 3>;

// Raises the error of texts that give no range a run can sweep.
using VoltageRangeCheck = std::function<void(const VoltageRangeTexts& texts)>;

// Asks the user for the three texts, showing current, until check passes
// them; none when the user cancels.
using VoltageRangeAsker = std::function<std::optional<VoltageRangeTexts>(
    QWidget* parent, const VoltageRangeTexts& current, const VoltageRangeCheck& check)>;

// Installs the asker and returns the one it replaces.
VoltageRangeAsker InstallVoltageRangeAsker(VoltageRangeAsker asker);

// The asker installed from the start: the modal dialog, OK and Cancel. On OK
// a range that check refuses goes to the window's error box and the dialog
// stays open.
std::optional<VoltageRangeTexts> AskVoltageRangeTexts(QWidget* parent, const VoltageRangeTexts& current,
                                                      const VoltageRangeCheck& check);

// The range of the texts, read with the fields' separator. A text that is not
// a number raises the field reader's error; a range no run can sweep (one of
// more than MaxSweepSamples voltages included, counted as the run counts
// them) EInvalidVoltageRange.
VoltageRange ReadVoltageRange(const VoltageRangeTexts& texts, char separator);

// Asks with the installed asker for a range in place of current; none when the
// user cancels. Raises ReadVoltageRange's errors.
std::optional<VoltageRange> AskVoltageRange(QWidget* parent, const VoltageRange& current,
                                            char separator);

}  // namespace ivcurve
