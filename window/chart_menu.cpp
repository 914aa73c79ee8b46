/*
 * Builds the chart's context menu and carries out its items: points go to the clipboard or a CSV
 * file, the picture to a PNG file, and a measured curve comes in from a file, while fitting,
 * residuals, the voltage range and exploring are passed on to the callbacks in ChartMenuCommands.
 * The constructor makes the actions, restores the kept options and connects the signals. From then
 * on a toggled option goes to the chart and to the settings together. The corner hint is shared
 * state: opening the menu or saving a PNG retires it for good.
 */
#include "window/chart_menu.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QKeySequence>
#include <QGuiApplication>
#include <QMenu>
#include <utility>

#include "chart/chart.h"
#include "io/atomic_file.h"
#include "window/run_points_csv.h"
#include "window/event_guard.h"
#include "window/help_window.h"
#include "window/measured_file_input.h"
#include "window/user_settings.h"

namespace ivcurve {

namespace {

// The menu's texts, in the language of the window's captions.
constexpr char CopyPointsText[] = "Copy points";
constexpr char SavePointsAsCsvText[] = "Save points as CSV…";
constexpr char SaveChartAsPngText[] = "Save chart as PNG…";
constexpr char RemoveMeasuredCurveText[] = "Remove measured curve";
constexpr char FitToMeasuredCurveText[] = "Fit to measured curve";
constexpr char UndoFitText[] = "Undo fit";
constexpr char ResidualsText[] = "Residuals";
constexpr char VoltageRangeText[] = "Voltage range…";
constexpr char ExploreText[] = "Explore…";
constexpr char HelpText[] = "Help…";
constexpr char OpenMenuText[] = "Open this menu";

// The hint in the chart's corner, until the menu is first opened.
constexpr char MenuHintText[] = "right-click for more";
constexpr char MenuUsedKey[] = "chart/menuUsed";
// Where the menu opens from the keyboard while the mouse is elsewhere.
constexpr int KeyboardMenuInsetPx = 60;

// A shortcut of the action wherever the focus is in the chart's window.
void BindKeys(QWidget* chart, QAction* action, const QList<QKeySequence>& keys) {
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  // Qt finds a shortcut through the widgets its action was added to. OpenMenuAction is in no menu,
  // so without this line its keys would do nothing.
  chart->addAction(action);
}

// Instruments name their exports .txt, .dat or not at all, so every file is offered too.
QString CsvFilters() { return QStringLiteral("CSV (*.csv);;All files (*)"); }

const FileQuestion& CsvQuestion() {
  // Built on the first call and kept, so the returned reference stays valid.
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
  // Reached only when the write did not throw, so a failed save leaves the remembered folder as it
  // was.
  RememberFolderOf(*path);
}

}  // namespace

ChartOptions ReadChartOptions() {
  const QSettings settings = UserSettings();
  ChartOptions options;
  for (const ChartOptionItem& item : ChartOptionItems) {
    // Option is a pointer to a member of ChartOptions, so one table serves reading, writing and
    // the menu. A key that was never stored gives the item's own OnWhileNotKept.
    options.*item.Option = settings.value(QLatin1String(item.SettingsKey), item.OnWhileNotKept).toBool();
  }
  return options;
}

void WriteChartOptions(const ChartOptions& options) {
  QSettings settings = UserSettings();
  for (const ChartOptionItem& item : ChartOptionItems) {
    settings.setValue(QLatin1String(item.SettingsKey), options.*item.Option);
  }
}

// The chart is the parent of both this object and the QMenu, so they are deleted with it, and
// chart_ needs no ownership.
TChartMenu::TChartMenu(TChart* chart, ChartMenuCommands commands)
    : QObject(chart), chart_(chart), menu_(new QMenu(chart)), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("ChartMenu"));
  CopyPointsAction = menu_->addAction(QString::fromUtf8(CopyPointsText));
  SavePointsAsCsvAction = menu_->addAction(QString::fromUtf8(SavePointsAsCsvText));
  SaveChartAsPngAction = menu_->addAction(QString::fromUtf8(SaveChartAsPngText));
  menu_->addSeparator();
  OpenMeasuredCurveAction = menu_->addAction(QString::fromUtf8(OpenMeasuredCurveText));
  RemoveMeasuredCurveAction = menu_->addAction(QString::fromUtf8(RemoveMeasuredCurveText));
  FitToMeasuredCurveAction = menu_->addAction(QString::fromUtf8(FitToMeasuredCurveText));
  UndoFitAction = menu_->addAction(QString::fromUtf8(UndoFitText));
  UndoFitAction->setEnabled(false);
  ResidualsAction = menu_->addAction(QString::fromUtf8(ResidualsText));
  ResidualsAction->setCheckable(true);
  menu_->addSeparator();
  VoltageRangeAction = menu_->addAction(QString::fromUtf8(VoltageRangeText));
  ExploreAction = menu_->addAction(QString::fromUtf8(ExploreText));
  menu_->addSeparator();
  // Made apart from the menu because HelpAction is added only after the options, to stand last,
  // and OpenMenuAction is never added: it exists for its keys alone.
  HelpAction = new QAction(QString::fromUtf8(HelpText), this);
  OpenMenuAction = new QAction(QString::fromUtf8(OpenMenuText), this);
  const ChartOptions kept = ReadChartOptions();
  for (std::size_t i = 0; i < ChartOptionItems.size(); ++i) {
    QAction* action = menu_->addAction(QString::fromUtf8(ChartOptionItems[i].Text));
    action->setCheckable(true);
    // Set before the connection below, so restoring an option does not call OptionsChanged. That
    // method reads the whole of OptionActions, and while the first item is being restored the
    // later entries are not filled in yet. It would also write the settings back half restored.
    action->setChecked(kept.*ChartOptionItems[i].Option);
    connect(action, &QAction::toggled, this, [this] { OptionsChanged(); });
    OptionActions[i] = action;
  }
  // The restored checks sent no signal to a slot here, so the chart is given the kept options
  // directly.
  chart_->SetOptions(kept);
  menu_->addSeparator();
  menu_->addAction(HelpAction);
  BindKeys(chart_, SaveChartAsPngAction, {QKeySequence::Save});
  BindKeys(chart_, HelpAction, {QKeySequence(Qt::Key_F1)});
  BindKeys(chart_, OpenMenuAction, {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
  connect(HelpAction, &QAction::triggered, this, [this] { ShowWindowHelp(chart_->window()); });
  connect(OpenMenuAction, &QAction::triggered, this, &TChartMenu::PopupFromKeyboard);
  if (!UserSettings().value(QLatin1String(MenuUsedKey), false).toBool()) {
    chart_->SetCornerHint(QString::fromUtf8(MenuHintText));
  }
  // The commands run inside RunEventHandler, so an exception, such as one from a refused voltage
  // range, reaches the installed error handler instead of passing through Qt's signal code.
  connect(CopyPointsAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { CopyPoints(); }); });
  connect(SavePointsAsCsvAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { SavePointsAsCsv(); }); });
  connect(SaveChartAsPngAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { SaveChartAsPng(); }); });
  connect(OpenMeasuredCurveAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { OpenMeasuredCurve(); }); });
  connect(RemoveMeasuredCurveAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { commands_.RemoveMeasuredCurve(); }); });
  connect(FitToMeasuredCurveAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { commands_.FitToMeasuredCurve(); }); });
  connect(UndoFitAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { commands_.UndoFit(); }); });
  connect(ExploreAction, &QAction::triggered, this, [this] { RunEventHandler([&] { commands_.Explore(); }); });
  // Listens to toggled, not triggered, so the residuals also follow a check set by code.
  connect(ResidualsAction, &QAction::toggled, this,
          [this](bool shown) { RunEventHandler([&] { commands_.ShowResiduals(shown); }); });
  connect(VoltageRangeAction, &QAction::triggered, this,
          [this] { RunEventHandler([&] { commands_.ChangeVoltageRange(); }); });

  // With this policy a right click arrives as a signal carrying a position in the chart's
  // coordinates, which is what Popup expects.
  chart_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(chart_, &QWidget::customContextMenuRequested, this, &TChartMenu::Popup);
}

void TChartMenu::CopyPoints() {
  const std::string text = RunPointsCsvText(chart_->Runs());
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TChartMenu::SavePointsAsCsv() {
  SaveAs(chart_, CsvQuestion(), [this] { return RunPointsCsvText(chart_->Runs()); });
}

// The picture is of the chart, not of the hint to its menu: Ctrl+S is a use
// of the menu's items too.
void TChartMenu::SaveChartAsPng() {
  // Comes before the file question, so the hint stays gone even if no name is chosen.
  RetireHint();
  SaveAs(chart_, PngQuestion(), [this] { return ChartPng(*chart_); });
}

void TChartMenu::OpenMeasuredCurve() {
  const std::optional<std::string> path = ChooseFile(chart_, MeasuredCurveQuestion());
  if (!path) return;
  MeasuredCurveRequest request;
  // FieldArea may be left unset; the request then keeps its default FallbackS.
  if (commands_.FieldArea) request.File.FallbackS = commands_.FieldArea();
  // The file is read in full before TakeMeasuredCurve is called. If opening or reading throws, the
  // window keeps the curve it had and the folder is not remembered.
  commands_.TakeMeasuredCurve(*path, ReadMeasuredCurve(*OpenMeasuredFile(*path), request));
  RememberFolderOf(*path);
}

void TChartMenu::OptionsChanged() {
  ChartOptions options;
  for (std::size_t i = 0; i < ChartOptionItems.size(); ++i) {
    // Every option is read back from its action, not just the toggled one, because SetOptions and
    // WriteChartOptions take the full set.
    options.*ChartOptionItems[i].Option = OptionActions[i]->isChecked();
  }
  chart_->SetOptions(options);
  WriteChartOptions(options);
}

void TChartMenu::RetireHint() {
  // An empty hint means it was retired already, so the settings are written once and not at each
  // opening.
  if (chart_->CornerHint().isEmpty()) return;
  chart_->SetCornerHint({});
  UserSettings().setValue(QLatin1String(MenuUsedKey), true);
}

void TChartMenu::Popup(const QPoint& chartPosition) {
  RetireHint();
  menu_->popup(chart_->mapToGlobal(chartPosition));
}

void TChartMenu::PopupFromKeyboard() {
  const QPoint mouse = chart_->mapFromGlobal(QCursor::pos());
  // Popup takes chart coordinates, so the mouse is mapped into them first. A mouse 20 pixels left
  // of the chart maps to x = -20, outside rect(), and the menu opens at (60, 60) instead.
  Popup(chart_->rect().contains(mouse) ? mouse : QPoint(KeyboardMenuInsetPx, KeyboardMenuInsetPx));
}

}  // namespace ivcurve
