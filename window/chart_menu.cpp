#include "window/chart_menu.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QSettings>
#include <utility>

#include "chart/chart.h"
#include "io/atomic_file.h"
#include "window/run_points_csv.h"
#include "window/event_guard.h"
#include "window/measured_file_input.h"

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

// The user's settings of the program: an INI file in the user's folder of
// settings, ~/.config/ivcurve/ivcurve.ini on Linux.
QSettings UserSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ivcurve"),
                   QStringLiteral("ivcurve"));
}

// The folder of the last file chosen, where the next file dialog starts.
constexpr char FileFolderKey[] = "files/lastFolder";

FileChooser& InstalledChooser() {
  static FileChooser chooser = AskFileName;
  return chooser;
}

// Asks the installed chooser and keeps the folder of the file chosen.
std::optional<std::string> ChooseFile(QWidget* parent, const FileQuestion& question) {
  std::optional<std::string> path = InstalledChooser()(parent, question);
  if (path) {
    const QString folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(*path))).absolutePath();
    UserSettings().setValue(QLatin1String(FileFolderKey), folder);
  }
  return path;
}

// Asks for a file name and writes what content() makes; the content is made
// only once a name is chosen.
void SaveAs(QWidget* parent, const FileQuestion& question,
            const std::function<std::string()>& content) {
  const std::optional<std::string> path = ChooseFile(parent, question);
  if (!path) return;
  WriteFileAtomically(*path, content());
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

std::unique_ptr<QFileDialog> FileDialog(QWidget* parent, const FileQuestion& question) {
  const QString folder = UserSettings().value(QLatin1String(FileFolderKey), QDir::currentPath()).toString();
  auto dialog = std::make_unique<QFileDialog>(parent, question.Caption, folder);
  if (question.Asked == FileQuestion::Purpose::Open) {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
  }
  dialog->setNameFilter(question.NameFilter);
  dialog->setDefaultSuffix(question.DefaultSuffix);
  return dialog;
}

std::optional<std::string> AskFileName(QWidget* parent, const FileQuestion& question) {
  const std::unique_ptr<QFileDialog> dialog = FileDialog(parent, question);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  // File names are bytes on the system; the dialog's text is Unicode.
  return QFile::encodeName(dialog->selectedFiles().constFirst()).toStdString();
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
  commands_.TakeMeasuredCurve(*path, ReadMeasuredCurve(*OpenMeasuredFile(*path)));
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
