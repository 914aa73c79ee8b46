#include "chart/plot_png.h"

#include <QApplication>
#include <QtGlobal>
#include <optional>

#include "io/atomic_file.h"
#include "chart/chart.h"
#include "chart/fit_picture.h"

namespace ivcurve {

namespace {

constexpr const char* PlatformVariable = "QT_QPA_PLATFORM";
constexpr const char* OffscreenPlatform = "offscreen";

QtMessageHandler outerMessageHandler = nullptr;

// Qt's notes about the environment (no runtime folder, say) do not concern
// the tool's users, whose scripts read standard error for the tool's own
// messages; only Qt's critical and fatal messages go on.
void PassSevereMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) outerMessageHandler(type, context, message);
}

// The application object that widgets need, for a tool that otherwise has
// none and needs no screen.
class DrawingApplication {
 public:
  DrawingApplication() {
    if (qEnvironmentVariableIsEmpty(PlatformVariable)) qputenv(PlatformVariable, OffscreenPlatform);
    outerMessageHandler = qInstallMessageHandler(PassSevereMessages);
    application_.emplace(argc_, argv_);
  }
  ~DrawingApplication() {
    application_.reset();
    qInstallMessageHandler(outerMessageHandler);
  }
  DrawingApplication(const DrawingApplication&) = delete;
  DrawingApplication& operator=(const DrawingApplication&) = delete;

 private:
  int argc_ = 1;
  char name_[sizeof "ivcurve-cli"] = "ivcurve-cli";
  char* argv_[2] = {name_, nullptr};
  std::optional<QApplication> application_;
};

}  // namespace

std::string RenderChartPng(const std::vector<SweepSample>& points, int width, int height,
                           const std::vector<SweepSample>& measured, const PlotView& view) {
  TChart chart;
  chart.resize(width, height);
  if (view.SpanGiven) chart.SetVoltageRange({view.VoltageMinimum, view.VoltageMaximum});
  ChartOptions options;
  options.PowerCurve = view.PowerCurve;
  options.MarkFigures = view.MarkFigures;
  chart.SetOptions(options);
  if (view.PowerCurve) {
    // The power curve is drawn from the chart's log of runs: the points as one run.
    chart.BeginRun(CellParameters{});
    for (const SweepSample& point : points) chart.AddRunPoint(point);
  } else {
    TPointSeries& series = chart.Series(0);
    for (const SweepSample& point : points) series.AddXY(point.V, point.I);
  }
  TPointSeries& measuredSeries = chart.MeasuredSeries();
  for (const SweepSample& point : measured) measuredSeries.AddXY(point.V, point.I);
  return ChartPng(chart);
}

void WriteChartPng(const std::vector<SweepSample>& points, const std::string& file, int width,
                   int height, const std::vector<SweepSample>& measured, const PlotView& view) {
  std::optional<DrawingApplication> application;
  if (QCoreApplication::instance() == nullptr) application.emplace();
  WriteFileAtomically(file, RenderChartPng(points, width, height, measured, view));
}

void WriteFitPicturePng(const FitPicture& picture, const std::string& file, int width, int height) {
  std::optional<DrawingApplication> application;
  if (QCoreApplication::instance() == nullptr) application.emplace();
  WriteFileAtomically(file, RenderFitPicturePng(picture, width, height));
}

}  // namespace ivcurve
