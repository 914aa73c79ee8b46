#pragma once

// The chart's context menu, opened with the right button on the chart: the
// runs' points copied to the clipboard as CSV text or saved as a CSV file, the
// chart as drawn saved as a PNG picture, a measured curve opened from a CSV
// file into the chart's measured series, and the fit of the cell to it. Files
// are written whole or not at all; an error with a file, a curve or a fit goes
// to the window's error box.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  EFileReadError(const std::string& path, const std::string& reason)
      : Exception("'" + path + "' を読み込めません: " + reason) {}
};

// The fit of the cell to the measured points and the run with its result, as
// the window does them.
using FitCommand = std::function<void(const std::vector<SweepSample>& points)>;

// Every point of the series in index order.
std::vector<SweepSample> SeriesPoints(const TPointSeries& series);

class TChartMenu : public QObject {
  Q_OBJECT

 public:
  // Attaches itself to the chart, which owns it; "Fit to measured curve" hands
  // the measured points to fit.
  TChartMenu(TChart* chart, FitCommand fit);

  QMenu* Menu() const { return menu_; }
  QAction* CopyPointsAction;
  QAction* SavePointsAsCsvAction;
  QAction* SaveChartAsPngAction;
  QAction* OpenMeasuredCurveAction;
  QAction* FitToMeasuredCurveAction;

  // The series' points as CSV text on the clipboard.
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

  TChart* chart_;
  QMenu* menu_;
  FitCommand fit_;
};

}  // namespace ivcurve
