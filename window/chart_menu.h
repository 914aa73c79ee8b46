#pragma once

// The chart's context menu, opened with the right button on the chart: the
// runs' points copied to the clipboard as CSV text or saved as a CSV file, the
// chart as drawn saved as a PNG picture, a measured curve read from a file and
// handed to the window, which keeps it, the fit of the cell to it and its
// undoing, the sweep's voltage range, and the chart's options as check marks,
// kept from one start of the program to the next in the user's settings, as is
// the folder of the last file chosen. Files are written whole or not at all;
// an error with a file, a curve or a fit goes to the window's error box.

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_options.h"
#include "core/errors.h"
#include "core/sweep.h"
#include "run/measured_curve.h"
#include "window/file_dialog.h"

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace ivcurve {

class TChart;

constexpr char OpenMeasuredCurveText[] = "Open measured curve…";

// A file that could not be read; the message names the file and the system's
// reason, as for a file that could not be written:
//   "'/tmp/a/b.csv' を読み込めません: No such file or directory"
class EFileReadError : public Exception {
 public:
  EFileReadError(std::string path, std::string reason) : Exception(ErrorKind::FileNotRead) {
    Data().File = std::move(path);
    Data().Reason = std::move(reason);
  }
};

// What the window, which keeps the measured curve, the fields and the sweep's
// range, does for the menu's items.
struct ChartMenuCommands {
  // A curve read from the file at path, to keep in place of the one before.
  std::function<void(const std::string& path, MeasuredCurve curve)> TakeMeasuredCurve;
  std::function<void()> RemoveMeasuredCurve;
  std::function<void()> FitToMeasuredCurve;
  std::function<void()> UndoFit;
  std::function<void(bool shown)> ShowResiduals;
  // The question for the sweep's voltage range and its answer.
  std::function<void()> ChangeVoltageRange;
  // The Explore window, opened or raised.
  std::function<void()> Explore;
  // The area in the S field, for a file of current densities that states
  // none; nothing while the field holds no number.
  std::function<std::optional<double>()> FieldArea;
};

// One of the chart's options as the menu shows it and the settings keep it.
struct ChartOptionItem {
  const char* Text;
  const char* SettingsKey;
  bool ChartOptions::*Option;
  bool OnWhileNotKept = false;  // its state before the user first sets it
};

constexpr std::array<ChartOptionItem, 6> ChartOptionItems = {{
    {"Colour each run", "chart/colourEachRun", &ChartOptions::ColourEachRun},
    {"Power curve", "chart/powerCurve", &ChartOptions::PowerCurve},
    {"Mark Isc, Voc and the maximum-power point", "chart/markFigures",
     &ChartOptions::MarkFigures},
    {"Exact curve", "chart/exactCurve", &ChartOptions::ExactCurve},
    {"Log current axis", "chart/logCurrentAxis", &ChartOptions::LogCurrentAxis},
    // On from the start: a figure that lags says so unasked.
    {"Note where the grid lags the exact curve", "chart/gridLagNote", &ChartOptions::GridLagNote, true},
}};

// The chart's options as the user's settings keep them; each at its
// OnWhileNotKept while none is kept.
ChartOptions ReadChartOptions();
void WriteChartOptions(const ChartOptions& options);

class TChartMenu : public QObject {
  Q_OBJECT

 public:
  // Attaches itself to the chart, which owns it, and gives the chart the
  // options the settings keep; the items of the measured curve, its fit and
  // the voltage range call the window's commands.
  TChartMenu(TChart* chart, ChartMenuCommands commands);

  QMenu* Menu() const { return menu_; }
  QAction* CopyPointsAction;
  QAction* SavePointsAsCsvAction;
  QAction* SaveChartAsPngAction;
  QAction* OpenMeasuredCurveAction;
  QAction* RemoveMeasuredCurveAction;
  QAction* FitToMeasuredCurveAction;
  // Enabled by the window while it has a fit to undo.
  QAction* UndoFitAction;
  // A check mark: the last fit's residuals in the measured curve's box.
  QAction* ResidualsAction;
  QAction* VoltageRangeAction;
  QAction* ExploreAction;
  // F1: the window's page of the manual.
  QAction* HelpAction;
  // Shift+F10 or the Menu key: this menu, at the mouse when it is over the
  // chart, else at the plot's top left.
  QAction* OpenMenuAction;
  // The options' check marks, in the order of ChartOptionItems.
  std::array<QAction*, ChartOptionItems.size()> OptionActions{};

  // The runs' points as CSV text with their run numbers on the clipboard.
  void CopyPoints();
  // Both ask for a file name and write the file; a cancelled question writes
  // nothing.
  void SavePointsAsCsv();
  void SaveChartAsPng();
  // Asks for a measured curve file and hands its curve, the current's sign
  // told from the curve's trend, to the window. A cancelled question, a file
  // that cannot be read and a bad curve hand nothing.
  void OpenMeasuredCurve();

 private:
  void Popup(const QPoint& chartPosition);
  void PopupFromKeyboard();
  // The corner hint taken away for good: the menu has been found.
  void RetireHint();
  // The check marks as options, given to the chart and kept in the settings.
  void OptionsChanged();

  TChart* chart_;
  QMenu* menu_;
  ChartMenuCommands commands_;
};

}  // namespace ivcurve
