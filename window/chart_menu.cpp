#include "window/chart_menu.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <utility>

#include "chart/chart.h"
#include "io/atomic_file.h"
#include "window/run_points_csv.h"
#include "window/event_guard.h"
#include "window/user_settings.h"

namespace ivcurve {

namespace {

// The menu's texts, in the language of the window's captions.
constexpr char CopyPointsText[] = "Copy points";
constexpr char SavePointsAsCsvText[] = "Save points as CSV…";
constexpr char SaveChartAsPngText[] = "Save chart as PNG…";
constexpr char FitToMeasuredCurveText[] = "Fit to measured curve";
constexpr char UndoFitText[] = "Undo fit";
constexpr char VoltageRangeText[] = "Voltage range…";

// Instruments name their exports .txt, .dat or not at all, so every file is offered too.
QString CsvFilters() { return QStringLiteral("CSV (*.csv);;All files (*)"); }

const FileQuestion& CsvQuestion() {
  static const FileQuestion question = {QStringLiteral("Save points as CSV"),
                                        CsvFilters(), QStringLiteral("csv")};
  return question;
}

const FileQuestion& PngQuestion() {
  static const FileQuestion question = {QStringLiteral("Save chart as PNG"),
                                        QStringLiteral("PNG (*.png);;All files (*)"),
                                        QStringLiteral("png")};
  return question;
}

const FileQuestion& MeasuredCurveQuestion() {
  static const FileQuestion question = {QStringLiteral("Open measured curve"), CsvFilters(),
                                        QStringLiteral("csv"),
                                        FileQuestion::Purpose::Open};
  return question;
}

// Asks for a file name and writes what content() makes; the content is made
// only once a name is chosen.
void SaveAs(QWidget* parent, const FileQuestion& question,
            const std::function<std::string()>& content) {
  const std::optional<std::string> path = ChooseFile(parent, question);
  if (!path) return;
  WriteFileAtomically(*path, content());
  RememberFolderOf(*path);
}

// Only a regular file: a FIFO or a device (/dev/zero behind a symlink) would
// be read without end, the window frozen meanwhile.
std::string ReadWholeFile(const std::string& path) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  const QFileInfo info(file);
  if (info.exists() && !info.isFile() && !info.isDir()) {
    throw EFileReadError(path, "not a regular file (a device or FIFO)");
  }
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

TChartMenu::TChartMenu(TChart* chart, ChartMenuCommands commands)
    : QObject(chart), chart_(chart), menu_(new QMenu(chart)), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("ChartMenu"));
  CopyPointsAction = menu_->addAction(QString::fromUtf8(CopyPointsText));
  SavePointsAsCsvAction = menu_->addAction(QString::fromUtf8(SavePointsAsCsvText));
  SaveChartAsPngAction = menu_->addAction(QString::fromUtf8(SaveChartAsPngText));
  menu_->addSeparator();
  OpenMeasuredCurveAction = menu_->addAction(QString::fromUtf8(OpenMeasuredCurveText));
  FitToMeasuredCurveAction = menu_->addAction(QString::fromUtf8(FitToMeasuredCurveText));
  UndoFitAction = menu_->addAction(QString::fromUtf8(UndoFitText));
  UndoFitAction->setEnabled(false);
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
          [this] { RunEventHandler([&] { commands_.FitToMeasuredCurve(); }); });
  connect(UndoFitAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { commands_.UndoFit(); }); });
  connect(VoltageRangeAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { commands_.ChangeVoltageRange(); }); });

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
  const std::optional<std::string> path = ChooseFile(chart_, MeasuredCurveQuestion());
  if (!path) return;
  commands_.TakeMeasuredCurve(*path, ReadMeasuredCurve(ReadWholeFile(*path)));
  RememberFolderOf(*path);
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
