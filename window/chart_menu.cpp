#include "window/chart_menu.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QSettings>
#include <utility>

#include "chart/chart.h"
#include "fit/fit_cell.h"
#include "io/atomic_file.h"
#include "run/measured_curve.h"
#include "window/run_points_csv.h"
#include "window/event_guard.h"

namespace ivcurve {

namespace {

// The menu's texts, in the language of the window's captions.
constexpr char CopyPointsText[] = "Copy points";
constexpr char SavePointsAsCsvText[] = "Save points as CSV…";
constexpr char SaveChartAsPngText[] = "Save chart as PNG…";
constexpr char OpenMeasuredCurveText[] = "Open measured curve…";
constexpr char FitToMeasuredCurveText[] = "Fit to measured curve";
constexpr char VoltageRangeText[] = "Voltage range…";

const FileQuestion& CsvQuestion() {
  static const FileQuestion question = {QStringLiteral("Save points as CSV"),
                                        QStringLiteral("CSV (*.csv)"), QStringLiteral("csv")};
  return question;
}

const FileQuestion& PngQuestion() {
  static const FileQuestion question = {QStringLiteral("Save chart as PNG"),
                                        QStringLiteral("PNG (*.png)"), QStringLiteral("png")};
  return question;
}

const FileQuestion& MeasuredCurveQuestion() {
  static const FileQuestion question = {QStringLiteral("Open measured curve"),
                                        QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"),
                                        FileQuestion::Purpose::Open};
  return question;
}

// The user's settings of the program: an INI file in the user's folder of
// settings, ~/.config/ivcurve/ivcurve.ini on Linux.
QSettings UserSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ivcurve"),
                   QStringLiteral("ivcurve"));
}

FileChooser& InstalledChooser() {
  static FileChooser chooser = AskFileName;
  return chooser;
}

// Asks for a file name and writes what content() makes; the content is made
// only once a name is chosen.
void SaveAs(QWidget* parent, const FileQuestion& question,
            const std::function<std::string()>& content) {
  const std::optional<std::string> path = InstalledChooser()(parent, question);
  if (!path) return;
  WriteFileAtomically(*path, content());
}

std::string ReadWholeFile(const std::string& path) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  if (!file.open(QIODevice::ReadOnly)) throw EFileReadError(path, file.errorString().toStdString());
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw EFileReadError(path, file.errorString().toStdString());
  }
  return content.toStdString();
}

}  // namespace

ChartOptions ReadChartOptions() {
  const QSettings settings = UserSettings();
  ChartOptions options;
  for (const ChartOptionItem& item : ChartOptionItems) {
    options.*item.Option = settings.value(QLatin1String(item.SettingsKey), false).toBool();
  }
  return options;
}

void WriteChartOptions(const ChartOptions& options) {
  QSettings settings = UserSettings();
  for (const ChartOptionItem& item : ChartOptionItems) {
    settings.setValue(QLatin1String(item.SettingsKey), options.*item.Option);
  }
}

FileChooser InstallFileChooser(FileChooser chooser) {
  return std::exchange(InstalledChooser(), std::move(chooser));
}

std::optional<std::string> AskFileName(QWidget* parent, const FileQuestion& question) {
  QFileDialog dialog(parent, question.Caption);
  if (question.Asked == FileQuestion::Purpose::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
  }
  dialog.setNameFilter(question.NameFilter);
  dialog.setDefaultSuffix(question.DefaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // File names are bytes on the system; the dialog's text is Unicode.
  return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

std::vector<SweepSample> SeriesPoints(const TPointSeries& series) {
  std::vector<SweepSample> points;
  points.reserve(static_cast<std::size_t>(series.Count()));
  series.ForEachPoint([&](double x, double y, TColor) {
    points.push_back({x, y});
    return true;
  });
  return points;
}

TChartMenu::TChartMenu(TChart* chart, FitCommand fit, VoltageRangeCommand changeRange)
    : QObject(chart),
      chart_(chart),
      menu_(new QMenu(chart)),
      fit_(std::move(fit)),
      changeRange_(std::move(changeRange)) {
  setObjectName(QStringLiteral("ChartMenu"));
  CopyPointsAction = menu_->addAction(QString::fromUtf8(CopyPointsText));
  SavePointsAsCsvAction = menu_->addAction(QString::fromUtf8(SavePointsAsCsvText));
  SaveChartAsPngAction = menu_->addAction(QString::fromUtf8(SaveChartAsPngText));
  menu_->addSeparator();
  OpenMeasuredCurveAction = menu_->addAction(QString::fromUtf8(OpenMeasuredCurveText));
  FitToMeasuredCurveAction = menu_->addAction(QString::fromUtf8(FitToMeasuredCurveText));
  menu_->addSeparator();
  VoltageRangeAction = menu_->addAction(QString::fromUtf8(VoltageRangeText));
  menu_->addSeparator();
  const ChartOptions kept = ReadChartOptions();
  for (std::size_t i = 0; i < ChartOptionItems.size(); ++i) {
    QAction* action = menu_->addAction(QString::fromUtf8(ChartOptionItems[i].Text));
    action->setCheckable(true);
    action->setChecked(kept.*ChartOptionItems[i].Option);
    connect(action, &QAction::toggled, this, [this] { OptionsChanged(); });
    OptionActions[i] = action;
  }
  chart_->SetOptions(kept);
  connect(CopyPointsAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { CopyPoints(); }); });
  connect(SavePointsAsCsvAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { SavePointsAsCsv(); }); });
  connect(SaveChartAsPngAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { SaveChartAsPng(); }); });
  connect(OpenMeasuredCurveAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { OpenMeasuredCurve(); }); });
  connect(FitToMeasuredCurveAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { FitToMeasuredCurve(); }); });
  connect(VoltageRangeAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { changeRange_(); }); });

  chart_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(chart_, &QWidget::customContextMenuRequested, this, &TChartMenu::Popup);
}

void TChartMenu::CopyPoints() {
  const std::string text = RunPointsCsvText(chart_->Runs().Runs());
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TChartMenu::SavePointsAsCsv() {
  SaveAs(chart_, CsvQuestion(), [this] { return RunPointsCsvText(chart_->Runs().Runs()); });
}

void TChartMenu::SaveChartAsPng() {
  SaveAs(chart_, PngQuestion(), [this] { return ChartPng(*chart_); });
}

void TChartMenu::OpenMeasuredCurve() {
  const std::optional<std::string> path = InstalledChooser()(chart_, MeasuredCurveQuestion());
  if (!path) return;
  const std::vector<SweepSample> points =
      ReadMeasuredCurve(ReadWholeFile(*path), {{}, CurrentConvention::Forward}).Points;
  TPointSeries& measured = chart_->MeasuredSeries();
  measured.Clear();
  for (const SweepSample& point : points) measured.AddXY(point.V, point.I);
}

void TChartMenu::FitToMeasuredCurve() {
  const std::vector<SweepSample> samples = SeriesPoints(chart_->MeasuredSeries());
  if (samples.empty()) {
    throw EFitError("no measured curve is loaded: open one with \"" +
                    std::string(OpenMeasuredCurveText) + "\" first");
  }
  fit_(samples);
}

void TChartMenu::OptionsChanged() {
  ChartOptions options;
  for (std::size_t i = 0; i < ChartOptionItems.size(); ++i) {
    options.*ChartOptionItems[i].Option = OptionActions[i]->isChecked();
  }
  chart_->SetOptions(options);
  WriteChartOptions(options);
}

void TChartMenu::Popup(const QPoint& chartPosition) {
  menu_->popup(chart_->mapToGlobal(chartPosition));
}

}  // namespace ivcurve
