#pragma once

// The chart's context menu, opened with the right button on the chart: the
// runs' points copied to the clipboard as CSV text or saved as a CSV file, the
// chart as drawn saved as a PNG picture, a measured curve opened from a CSV
// file into the chart's measured series, the fit of the cell to it, the
// sweep's voltage range, and the chart's options as check marks, kept from one start of the program to the
// next in the user's settings. Files
// are written whole or not at all; an error with a file, a curve or a fit goes
// to the window's error box.

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_options.h"
#include "core/errors.h"
#include "core/sweep.h"

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace ivcurve {

class TChart;
class TPointSeries;

// What the file dialog asks for.
struct FileQuestion {
  enum class Purpose { Save, Open };

  QString Caption;
  QString NameFilter;     // "CSV (*.csv)"
  QString DefaultSuffix;  // added to a name typed without one
  Purpose Asked = Purpose::Save;
};

// Asks the user for the name of a file to save or open; none when the user cancels.
using FileChooser =
    std::function<std::optional<std::string>(QWidget* parent, const FileQuestion& question)>;

// Installs the chooser and returns the one it replaces.
FileChooser InstallFileChooser(FileChooser chooser);

// The chooser installed from the start: a modal file dialog, which for a file
// to open takes only one that exists.
std::optional<std::string> AskFileName(QWidget* parent, const FileQuestion& question);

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

// The fit of the cell to the measured points and the run with its result, as
// the window does them.
using FitCommand = std::function<void(const std::vector<SweepSample>& points)>;

// The question for the sweep's voltage range and its answer, as the window,
// which keeps the range, does them.
using VoltageRangeCommand = std::function<void()>;

// Every point of the series in index order.
std::vector<SweepSample> SeriesPoints(const TPointSeries& series);

// One of the chart's options as the menu shows it and the settings keep it.
struct ChartOptionItem {
  const char* Text;
  const char* SettingsKey;
  bool ChartOptions::*Option;
};

constexpr std::array<ChartOptionItem, 5> ChartOptionItems = {{
    {"Colour each run", "chart/colourEachRun", &ChartOptions::ColourEachRun},
    {"Power curve", "chart/powerCurve", &ChartOptions::PowerCurve},
    {"Mark Isc, Voc and the maximum-power point", "chart/markFigures",
     &ChartOptions::MarkFigures},
    {"Exact curve", "chart/exactCurve", &ChartOptions::ExactCurve},
    {"Log current axis", "chart/logCurrentAxis", &ChartOptions::LogCurrentAxis},
}};

// The chart's options as the user's settings keep them; all off when none
// are kept.
ChartOptions ReadChartOptions();
void WriteChartOptions(const ChartOptions& options);

class TChartMenu : public QObject {
  Q_OBJECT

 public:
  // Attaches itself to the chart, which owns it, and gives the chart the
  // options the settings keep; "Fit to measured curve" hands the measured
  // points to fit; "Voltage range…" calls changeRange.
  TChartMenu(TChart* chart, FitCommand fit, VoltageRangeCommand changeRange);

  QMenu* Menu() const { return menu_; }
  QAction* CopyPointsAction;
  QAction* SavePointsAsCsvAction;
  QAction* SaveChartAsPngAction;
  QAction* OpenMeasuredCurveAction;
  QAction* FitToMeasuredCurveAction;
  QAction* VoltageRangeAction;
  // The options' check marks, in the order of ChartOptionItems.
  std::array<QAction*, ChartOptionItems.size()> OptionActions{};

  // The runs' points as CSV text with their run numbers on the clipboard.
  void CopyPoints();
  // Both ask for a file name and write the file; a cancelled question writes
  // nothing.
  void SavePointsAsCsv();
  void SaveChartAsPng();
  // Asks for a CSV file and puts its points, currents in the tool's own sign,
  // in the chart's measured series in place of those there. A cancelled
  // question, a file that cannot be read and a bad curve change nothing.
  void OpenMeasuredCurve();
  // Hands the measured series' points to the fit command; raises EFitError
  // when no measured curve is loaded.
  void FitToMeasuredCurve();

 private:
  void Popup(const QPoint& chartPosition);
  // The check marks as options, given to the chart and kept in the settings.
  void OptionsChanged();

  TChart* chart_;
  QMenu* menu_;
  FitCommand fit_;
  VoltageRangeCommand changeRange_;
};

}  // namespace ivcurve
