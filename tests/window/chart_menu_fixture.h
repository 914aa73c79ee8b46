#pragma once

// The main window with a chooser in place of the file dialog that answers at
// once with a name in a fresh folder (or with none) and remembers the
// questions; the errors that leave the menu's handlers, kept as the
// application's error box would get them; measured curve files to open.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "chart/point_series.h"
#include "core/exact_curve.h"
#include "io/atomic_file.h"
#include "io/curve_csv.h"
#include "support/expect_error.h"
#include "support/default_cell.h"
#include "window/chart_menu.h"
#include "window/event_guard.h"
#include "window/main_window.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

// Keeps the errors that leave the menu's handlers, as the application's error
// box would get them.
class CapturedErrors {
 public:
  struct Error {
    bool IsFileWriteError;
    std::string Message;
    const std::type_info* Class;
  };

  CapturedErrors()
      : outer_(InstallEventErrorHandler([this](const std::exception& error) {
          errors_.push_back({dynamic_cast<const EFileWriteError*>(&error) != nullptr, WindowText(error),
                             &typeid(error)});
        })) {}
  ~CapturedErrors() { InstallEventErrorHandler(std::move(outer_)); }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;

  const std::vector<Error>& Errors() const { return errors_; }

 private:
  std::vector<Error> errors_;
  EventErrorHandler outer_;
};

// A fresh window, a fresh folder, and a chooser that answers with a name in
// that folder (or with none) and remembers the questions.
class ChartMenuTest : public ::testing::Test {
 protected:
  ChartMenuTest()
      : window_(std::make_unique<TForm1>()),
        outerChooser_(InstallFileChooser(
            [this](QWidget*, const FileQuestion& question) -> std::optional<std::string> {
              questions_.push_back(question);
              return answer_;
            })) {}
  ~ChartMenuTest() override { InstallFileChooser(std::move(outerChooser_)); }

  void SetUp() override {
    menu_ = window_->Chart1->findChild<TChartMenu*>();
    ASSERT_NE(menu_, nullptr) << "the chart has no menu";
  }

  TForm1& Window() { return *window_; }
  TChartMenu& Menu() { return *menu_; }
  // The points as one run of the default cell.
  void AddPoints(const std::vector<SweepSample>& points) {
    window_->Chart1->BeginRun(DefaultCell);
    for (const SweepSample& point : points) window_->Chart1->AddRunPoint(point);
  }
  std::string PathOf(const QString& name) const { return folder_.filePath(name).toStdString(); }
  void Answer(std::optional<std::string> path) { answer_ = std::move(path); }
  const std::vector<FileQuestion>& Questions() const { return questions_; }
  QStringList Names() const {
    return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  static std::string Content(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
  }
  static void Write(const std::string& path, const std::string& content) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    file.write(content.data(), static_cast<qint64>(content.size()));
  }

 private:
  std::unique_ptr<TForm1> window_;
  TChartMenu* menu_ = nullptr;
  QTemporaryDir folder_;
  std::optional<std::string> answer_;
  std::vector<FileQuestion> questions_;
  FileChooser outerChooser_;
};

// A measured curve as a file holds it, currents in the tool's own sign, and
// its points as the chart keeps them: by ascending V.
// The fit needs five voltages at least.
const char MeasuredCsv[] = "V,I\n0.7,0.002\n0.1,-0.004\n0.4,0\n0.55,0.001\n0.25,-0.003\n";
const std::vector<std::pair<double, double>> MeasuredPoints = {
    {0.1, -0.004}, {0.25, -0.003}, {0.4, 0}, {0.55, 0.001}, {0.7, 0.002}};

std::vector<std::pair<double, double>> PointsOf(const TPointSeries& series) {
  std::vector<std::pair<double, double>> points;
  series.ForEachPoint([&](double V, double I, TColor) {
    points.emplace_back(V, I);
    return true;
  });
  return points;
}

// The exact curve of cell from V = low to high, as a CSV file holds it.
std::string ExactCurveCsv(const CellParameters& cell, double low, double high, int count) {
  std::vector<SweepSample> points;
  for (int i = 0; i < count; ++i) {
    const double V = low + (high - low) * i / (count - 1);
    points.push_back({V, ExactCurrent(cell, V)});
  }
  return CurveCsvText(points);
}

class MeasuredCurveTest : public ChartMenuTest {
 protected:
  // Writes a file with text, opens it from the menu and returns its path.
  std::string Open(const std::string& name, const std::string& text) {
    const std::string path = PathOf(QString::fromStdString(name));
    Write(path, text);
    Answer(path);
    Menu().OpenMeasuredCurveAction->trigger();
    return path;
  }
  const TPointSeries& Measured() { return Window().Chart1->MeasuredSeries(); }
  QImage ChartImage() { return Window().Chart1->grab().toImage(); }

  QStringList FieldTexts() {
    QStringList texts;
    for (TEdit* field : {Window().Edit1, Window().Edit2, Window().Edit3, Window().Edit4,
                         Window().Edit5, Window().Edit6, Window().Edit7, Window().Edit8,
                         Window().Edit9, Window().Edit10, Window().Edit11, Window().Edit12}) {
      texts << field->text();
    }
    return texts;
  }
};

}  // namespace
}  // namespace ivcurve
