// The chart's context menu in the main window: which actions it offers and
// where it opens, the points as CSV text on the clipboard and in a file, the
// chart as a PNG file, a measured curve opened into the chart and the cell
// fitted to it, and what a cancelled question or a failing file or fit does.
// The file dialog is replaced by a chooser that answers at once.

#include "window/chart_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "core/exact_curve.h"
#include "core/field_text.h"
#include "fit/fit_cell.h"
#include "io/atomic_file.h"
#include "io/curve_csv.h"
#include "run/field_fit.h"
#include "run/fit_run.h"
#include "run/measured_curve.h"
#include "support/default_cell.h"
#include "window/event_guard.h"
#include "window/main_window.h"
#include "chart/point_series.h"
#include "window/window_controls.h"
#include "support/expect_error.h"
#include "chart_menu_fixture.h"

namespace ivcurve {
namespace {

const QColor Red(255, 0, 0);
const QColor Yellow(255, 255, 0);
const QColor ChartColour(128, 128, 192);
// Inside the chart's frame: outer bevel, band in the chart colour, inner bevel.
constexpr int InsideFramePx = 3;
// A cross: 7 pixels across and 7 down, sharing the centre.
constexpr int CrossPixels = 13;
// A hollow circle of the same reach.
constexpr int RingPixels = 16;

// One run's points, out of order: the series keeps them by ascending V, the
// CSV text in the order the run found them.
const std::vector<SweepSample> AddedPoints = {
    {0.5, 0.0025}, {-0.2, -0.005}, {0.1, 1.0 / 3.0 * -0.01}, {0.30000000000000004, -1e-300}};
const char PointsCsv[] =
    "run,V,I\n"
    "1,0.5,0.0025000000000000001\n"
    "1,-0.20000000000000001,-0.0050000000000000001\n"
    "1,0.10000000000000001,-0.0033333333333333331\n"
    "1,0.30000000000000004,-1e-300\n";

QMenu* OpenMenuOn(QWidget* widget) {
  const QPoint place = widget->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, place, widget->mapToGlobal(place));
  QApplication::sendEvent(widget, &event);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList ActionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) texts << action->text();
  return texts;
}

TEST_F(ChartMenuTest, OpensOnTheChartWithItsActions) {
  QMenu* menu = OpenMenuOn(Window().Chart1);
  ASSERT_NE(menu, nullptr);
  // The separators between the runs' entries, the measured curve's and the
  // options have no text.
  EXPECT_EQ(ActionTexts(*menu),
            QStringList({"Copy points", "Save points as CSV…", "Save chart as PNG…", "",
                         "Open measured curve…", "Remove measured curve", "Fit to measured curve", "Undo fit",
                         "Residuals", "",
                         "Voltage range…", "Explore…", "",
                         "Colour each run",
                         "Power curve", "Mark Isc, Voc and the maximum-power point",
                         "Exact curve", "Log current axis", "Note where the grid lags the exact curve", "",
                         "Help…"}));
  menu->close();
}

TEST_F(ChartMenuTest, OpensNowhereElse) {
  for (QWidget* elsewhere : std::initializer_list<QWidget*>{
           Window().Panel1, Window().Panel2, Window().Label8, Window().Button1, &Window()}) {
    QMenu* menu = OpenMenuOn(elsewhere);
    EXPECT_EQ(menu, nullptr) << elsewhere->objectName().toStdString();
    if (menu != nullptr) menu->close();
  }
}

TEST_F(ChartMenuTest, CopyPutsThePointsAsCsvOnTheClipboard) {
  AddPoints(AddedPoints);
  Menu().CopyPointsAction->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), PointsCsv);
}

TEST_F(ChartMenuTest, CopyNumbersTheRunsSinceTheLastClear) {
  AddPoints({{0.1, -0.004}});
  Window().Button2->click();
  AddPoints({{0.2, -0.003}, {0.3, -0.002}});
  AddPoints({{0.1, -0.001}});
  Menu().CopyPointsAction->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "run,V,I\n"
            "1,0.20000000000000001,-0.0030000000000000001\n"
            "1,0.29999999999999999,-0.002\n"
            "2,0.10000000000000001,-0.001\n");
}

// After a run that Rsh = 0 ended before its first point, the next run was "3".
TEST_F(ChartMenuTest, AFailedRunTakesNoRunNumber) {
  CapturedErrors errors;
  const auto run = [this](const char* rsh) {
    Window().Edit4->setText(QString::fromLatin1(rsh));
    RunEventHandler([this] { Window().Simulate(); });
  };
  run("50e3");
  run("0");
  ASSERT_EQ(errors.Errors().size(), 1u);
  run("50e3");
  Menu().CopyPointsAction->trigger();
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_NE(text.find("\n2,"), std::string::npos);
  EXPECT_EQ(text.find("\n3,"), std::string::npos);
  EXPECT_EQ(Window().Chart1->Runs().Runs().back().Name, "run 2");
}

TEST_F(ChartMenuTest, CopyOfAnEmptyChartIsTheHeaderAlone) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  Menu().CopyPointsAction->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "run,V,I\n");
}

TEST_F(ChartMenuTest, SaveAsCsvWritesThePointsAsCsvInPlaceOfTheOldFile) {
  AddPoints(AddedPoints);
  const std::string path = PathOf("points.csv");
  Write(path, std::string(1000, 'x'));
  Answer(path);
  CapturedErrors errors;
  Menu().SavePointsAsCsvAction->trigger();
  EXPECT_TRUE(errors.Errors().empty());
  EXPECT_EQ(Content(path), PointsCsv);
  EXPECT_EQ(Names(), QStringList({"points.csv"}));
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_TRUE(Questions()[0].NameFilter.contains(QStringLiteral("*.csv")));
  EXPECT_EQ(Questions()[0].DefaultSuffix, QStringLiteral("csv"));
}

struct SaveAction {
  const char* Name;
  QAction* TChartMenu::*Action;
};

void PrintTo(const SaveAction& save, std::ostream* out) { *out << save.Name; }

class ChartMenuSaveTest : public ChartMenuTest, public ::testing::WithParamInterface<SaveAction> {
 protected:
  void Trigger() { (Menu().*GetParam().Action)->trigger(); }
};

TEST_P(ChartMenuSaveTest, CancelledQuestionWritesNothing) {
  AddPoints(AddedPoints);
  Answer(std::nullopt);
  CapturedErrors errors;
  Trigger();
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_TRUE(Names().isEmpty());
  EXPECT_TRUE(errors.Errors().empty());
}

// A failing write reaches the error box with the file name and the system's
// reason, and leaves nothing behind in the folder.
TEST_P(ChartMenuSaveTest, FailingWriteIsReportedAndLeavesNoFile) {
  AddPoints(AddedPoints);
  const std::string plainFile = PathOf("plain");
  Write(plainFile, "kept");
  ASSERT_TRUE(QDir(QString::fromStdString(PathOf(""))).mkdir(QStringLiteral("folder")));
  const struct {
    std::string Path;
    const char* Reason;
  } cases[] = {
      {plainFile + "/x.out", "Not a directory"},  // a file used as a folder
      {PathOf("folder"), "Is a directory"},       // the rename fails after the writing
  };
  for (const auto& c : cases) {
    Answer(c.Path);
    CapturedErrors errors;
    Trigger();
    ASSERT_EQ(errors.Errors().size(), 1u) << c.Path;
    EXPECT_TRUE(errors.Errors()[0].IsFileWriteError);
    EXPECT_EQ(errors.Errors()[0].Message, "'" + c.Path + "' に書き込めません: " + c.Reason);
    EXPECT_EQ(Names(), QStringList({"folder", "plain"}));
    EXPECT_TRUE(QDir(QString::fromStdString(PathOf("folder"))).isEmpty());
    EXPECT_EQ(Content(plainFile), "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(BothFiles, ChartMenuSaveTest,
                         ::testing::Values(SaveAction{"CSV", &TChartMenu::SavePointsAsCsvAction},
                                           SaveAction{"PNG", &TChartMenu::SaveChartAsPngAction}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Once the file dialog is up, does with it what the user would.
void WhenTheDialogShows(const std::function<void(QFileDialog&)>& answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return WhenTheDialogShows(answer);
    answer(*dialog);
  });
}

TEST_F(ChartMenuTest, FileDialogAsksToSaveAndAddsTheSuffixToANameWithout) {
  const FileQuestion question = {QStringLiteral("Save points as CSV"),
                                 QStringLiteral("CSV (*.csv)"), QStringLiteral("csv")};
  const std::string folder = PathOf("");
  WhenTheDialogShows([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), question.Caption);
    EXPECT_EQ(dialog.nameFilters(), QStringList({question.NameFilter}));
    dialog.setDirectory(QString::fromStdString(folder));
    dialog.selectFile(QStringLiteral("curve"));
    QMetaObject::invokeMethod(&dialog, "accept");  // the Save button
  });
  EXPECT_EQ(AskFileName(Window().Chart1, question), PathOf("curve.csv"));
}

TEST_F(ChartMenuTest, FileDialogAsksToOpenAFileThatExists) {
  const FileQuestion question = {QStringLiteral("Open measured curve"),
                                 QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"),
                                 FileQuestion::Purpose::Open};
  Write(PathOf("curve.csv"), "V,I\n");
  const std::string folder = PathOf("");
  WhenTheDialogShows([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.windowTitle(), question.Caption);
    EXPECT_EQ(dialog.nameFilters(), QStringList({question.NameFilter}));
    dialog.setDirectory(QString::fromStdString(folder));
    dialog.selectFile(QStringLiteral("curve.csv"));
    QMetaObject::invokeMethod(&dialog, "accept");  // the Open button
  });
  EXPECT_EQ(AskFileName(Window().Chart1, question), PathOf("curve.csv"));
}

TEST_F(ChartMenuTest, FileDialogCancelledChoosesNothing) {
  WhenTheDialogShows([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(AskFileName(Window().Chart1, {}), std::nullopt);
}

int CountPixels(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour ? 1 : 0;
  }
  return count;
}

TEST_F(ChartMenuTest, SaveAsPngWritesTheChartAsDrawn) {
  // Far apart and inside the plot: every cross whole, none touching another.
  const std::vector<SweepSample> points = {{0.1, -0.004}, {0.4, 0.0}, {0.7, 0.002}};
  AddPoints(points);
  const std::string path = PathOf("chart.png");
  Answer(path);
  CapturedErrors errors;
  Menu().SaveChartAsPngAction->trigger();
  EXPECT_TRUE(errors.Errors().empty());
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_TRUE(Questions()[0].NameFilter.contains(QStringLiteral("*.png")));
  EXPECT_EQ(Questions()[0].DefaultSuffix, QStringLiteral("png"));

  const QImage image(QString::fromStdString(path), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), Window().Chart1->size());
  EXPECT_EQ(CountPixels(image, Red), int(points.size()) * CrossPixels);
  EXPECT_EQ(image.pixelColor(InsideFramePx, InsideFramePx), ChartColour);
  EXPECT_EQ(image.pixelColor(image.width() - 1 - InsideFramePx, image.height() - 1 - InsideFramePx),
            ChartColour);
}

// A field wide enough for every text: the fit's 15 digits.
bool EveryTextFits(FittedParameter, std::string_view) { return true; }

// The unit of the last digit of a field text with '.': "1.2346E-12" -> 1E-16,
// "7540.9" -> 0.1, "120" -> 1.
double LastDigitUnit(const std::string& text) {
  const std::size_t exponentAt = text.find('E');
  const std::string mantissa = text.substr(0, exponentAt);
  const int exponent = exponentAt == std::string::npos ? 0 : std::stoi(text.substr(exponentAt + 1));
  const std::size_t separatorAt = mantissa.find('.');
  const int decimals =
      separatorAt == std::string::npos ? 0 : static_cast<int>(mantissa.size() - separatorAt - 1);
  return std::pow(10.0, exponent - decimals);
}

// Half a unit of the last digit, and a hair for the reading of both texts.
constexpr double RoundingReach = 0.5 + 1e-9;

TEST_F(MeasuredCurveTest, OpenPutsTheFilesPointsInTheChartAsYellowRings) {
  CapturedErrors errors;
  Open("measured.csv", MeasuredCsv);
  EXPECT_TRUE(errors.Errors().empty());
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0].Asked, FileQuestion::Purpose::Open);
  EXPECT_TRUE(Questions()[0].NameFilter.contains(QStringLiteral("*.csv")));
  EXPECT_EQ(PointsOf(Measured()), MeasuredPoints);
  EXPECT_EQ(Window().Series1->Count(), 0);
  // Far apart and, the current axis scaling to them, inside the plot.
  const QImage image = ChartImage();
  EXPECT_EQ(CountPixels(image, Yellow), int(MeasuredPoints.size()) * RingPixels);
  EXPECT_EQ(CountPixels(image, Red), 0);
}

TEST_F(MeasuredCurveTest, OpeningAnotherCurveReplacesTheFirst) {
  Open("first.csv", MeasuredCsv);
  Open("second.csv", "I,V\n-0.001,0.2\n-0.002,0.3\n0.001,0.5\n0.003,0.6\n0.01,0.8\n");
  EXPECT_EQ(PointsOf(Measured()),
            (std::vector<std::pair<double, double>>{
                {0.2, -0.001}, {0.3, -0.002}, {0.5, 0.001}, {0.6, 0.003}, {0.8, 0.01}}));
}

TEST_F(MeasuredCurveTest, CopyAndSaveGiveTheRunsPointsAlone) {
  AddPoints(AddedPoints);
  Open("measured.csv", MeasuredCsv);
  Menu().CopyPointsAction->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), PointsCsv);
  const std::string saved = PathOf("saved.csv");
  Answer(saved);
  Menu().SavePointsAsCsvAction->trigger();
  EXPECT_EQ(Content(saved), PointsCsv);
}

// "clear" empties the runs and keeps the measured curve for the next fit;
// "Remove measured curve" drops it.
TEST_F(MeasuredCurveTest, ClearKeepsTheMeasuredPointsAndRemoveDropsThem) {
  AddPoints(AddedPoints);
  Open("measured.csv", MeasuredCsv);
  const int yellowBefore = CountPixels(ChartImage(), Yellow);
  ASSERT_GT(yellowBefore, 0);
  Window().Button2->click();
  EXPECT_EQ(Window().Series1->Count(), 0);
  EXPECT_EQ(PointsOf(Measured()), MeasuredPoints);
  EXPECT_GT(CountPixels(ChartImage(), Yellow), 0);
  Menu().RemoveMeasuredCurveAction->trigger();
  EXPECT_EQ(Measured().Count(), 0);
  EXPECT_EQ(CountPixels(ChartImage(), Yellow), 0);
}

// A file that cannot be read, or a bad curve, reaches the error box; the curve
// loaded before stays.
TEST_F(MeasuredCurveTest, ACurveThatCannotBeOpenedIsReportedAndTheLoadedOneStays) {
  Open("measured.csv", MeasuredCsv);
  const std::string missing = PathOf("missing.csv");
  ASSERT_TRUE(QDir(QString::fromStdString(PathOf(""))).mkdir(QStringLiteral("folder.csv")));
  const struct {
    std::string Name;
    const char* Text;  // none: the file is not written
    std::string Message;
    const std::type_info& Class;
  } cases[] = {
      {"missing.csv", nullptr, "'" + missing + "' を読み込めません: No such file or directory",
       typeid(EFileReadError)},
      {"letters.csv", "V,I\n0.1,-0.004\n0.2,abc\n", "line 3: 'abc' in column I is not a finite number",
       typeid(EMeasuredCurveError)},
      {"folder.csv", nullptr, "'" + PathOf("folder.csv") + "' を読み込めません: file to open is a directory",
       typeid(EFileReadError)},
      {"empty.csv", "",
       "line 1: the file holds no curve; it needs a voltage column V and a current column I",
       typeid(EMeasuredCurveError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathOf(QString::fromStdString(c.Name));
    if (c.Text != nullptr) Write(path, c.Text);
    Answer(path);
    CapturedErrors errors;
    Menu().OpenMeasuredCurveAction->trigger();
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_EQ(errors.Errors()[0].Message, c.Message);
    EXPECT_EQ(*errors.Errors()[0].Class, c.Class);
    EXPECT_EQ(PointsOf(Measured()), MeasuredPoints);
  }
  Answer(std::nullopt);
  CapturedErrors errors;
  Menu().OpenMeasuredCurveAction->trigger();
  EXPECT_TRUE(errors.Errors().empty());
  EXPECT_EQ(PointsOf(Measured()), MeasuredPoints);
}

// A FIFO without a writer and a symlink to /dev/zero are refused before any
// byte is read, so that the window neither waits for good nor fills memory.
TEST_F(MeasuredCurveTest, AFileThatMayNeverEndIsRefusedWithoutWaiting) {
  Open("measured.csv", MeasuredCsv);
  const std::string fifo = PathOf("fifo.csv");
  const std::string zeros = PathOf("zeros.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", zeros.c_str()), 0);
  for (const std::string& path : {fifo, zeros}) {
    SCOPED_TRACE(path);
    Answer(path);
    CapturedErrors errors;
    Menu().OpenMeasuredCurveAction->trigger();
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_EQ(errors.Errors()[0].Message,
              "'" + path + "' を読み込めません: not a regular file (a device, a FIFO or a socket), which may never end");
    EXPECT_EQ(*errors.Errors()[0].Class, typeid(EFileReadError));
    EXPECT_EQ(PointsOf(Measured()), MeasuredPoints);
  }
}

TEST_F(MeasuredCurveTest, FitWritesTheFittedFieldsKeepsSAndTAndRuns) {
  const std::string curve = ExactCurveCsv(DefaultCell, 0, 0.85, 100);
  Open("cell.csv", curve);
  for (TEdit* fitted :
       {Window().Edit2, Window().Edit3, Window().Edit4, Window().Edit5, Window().Edit7}) {
    fitted->setText(QStringLiteral("1"));
  }
  CapturedErrors errors;
  Menu().FitToMeasuredCurveAction->trigger();
  EXPECT_TRUE(errors.Errors().empty());

  const std::vector<SweepSample> points = ReadMeasuredCurve(curve, {{}, CurrentConvention::Forward}).Points;
  const std::array<TEdit*, FittedParameterCount> fields = {
      Window().Edit2, Window().Edit3, Window().Edit4, Window().Edit5, Window().Edit7};
  const FittedTexts full = FitToFields(points, "0.5", "300", '.', EveryTextFits).Texts;
  const FittedTexts expected = FitToFields(
      points, "0.5", "300", '.', [&fields](FittedParameter field, std::string_view text) {
        return fields[static_cast<int>(field)]->ShowsWhole(
            QString::fromStdString(std::string(text)));
      }).Texts;
  EXPECT_EQ(Window().Edit1->text(), QStringLiteral("0.5"));
  EXPECT_EQ(Window().Edit6->text(), QStringLiteral("300"));
  for (int i = 0; i < FittedParameterCount; ++i) {
    const std::string shown = fields[i]->text().toStdString();
    SCOPED_TRACE(shown + " for " + full[i]);
    EXPECT_EQ(shown, expected[i]);
    // The fitted value, rounded to the digits the field shows.
    EXPECT_NEAR(ParseFieldNumber(shown, '.'), ParseFieldNumber(full[i], '.'),
                LastDigitUnit(shown) * RoundingReach);
  }
  EXPECT_NEAR(ParseFieldNumber(full[2], '.') / DefaultCell.Rsh, 1, 1e-9);
  // A fitted text too long for its field shows its start, as a figure does.
  for (TEdit* fitted : fields) {
    const QImage shown = fitted->grab().toImage();
    fitted->home(false);
    EXPECT_TRUE(fitted->grab().toImage() == shown) << fitted->objectName().toStdString();
  }

  // The run is the one "start" makes with these fields.
  TForm1 started;
  for (int i = 0; i < 7; ++i) {
    TEdit* const from[] = {Window().Edit1, Window().Edit2, Window().Edit3, Window().Edit4,
                           Window().Edit5, Window().Edit6, Window().Edit7};
    TEdit* const to[] = {started.Edit1, started.Edit2, started.Edit3, started.Edit4,
                         started.Edit5, started.Edit6, started.Edit7};
    to[i]->setText(from[i]->text());
  }
  started.Button1->click();
  EXPECT_GT(Window().Series1->Count(), 0);
  EXPECT_EQ(PointsOf(*Window().Series1), PointsOf(*started.Series1));
  EXPECT_EQ(Window().Edit8->text(), started.Edit8->text());
  EXPECT_EQ(Window().Edit12->text(), started.Edit12->text());
  EXPECT_EQ(PointsOf(Measured()).size(), 100u);
}

TEST_F(MeasuredCurveTest, AFitWithoutShuntWritesTheLargestNumberAFieldReadsAndRuns) {
  CellParameters noShunt = DefaultCell;
  noShunt.Rsh = std::numeric_limits<double>::infinity();
  Open("no-shunt.csv", ExactCurveCsv(noShunt, -0.2, 0.9, 111));
  CapturedErrors errors;
  Menu().FitToMeasuredCurveAction->trigger();
  EXPECT_TRUE(errors.Errors().empty());
  // The largest number cut to the digits the field shows, not rounded up beyond it.
  const std::string rsh = Window().Edit4->text().toStdString();
  const std::size_t exponentAt = rsh.find('E');
  ASSERT_NE(exponentAt, std::string::npos) << rsh;
  EXPECT_EQ(rsh.substr(exponentAt), "E308");
  std::string digits = rsh.substr(0, exponentAt);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  EXPECT_GE(static_cast<int>(digits.size()), FewestFittedDigits) << rsh;
  EXPECT_EQ(FormatFieldNumber(LargestFieldNumber, '.').substr(0, exponentAt),
            rsh.substr(0, exponentAt));
  EXPECT_LE(ParseFieldNumber(rsh, '.'), LargestFieldNumber);
  EXPECT_FALSE(Window().Edit8->text().isEmpty());
}

// A fit that cannot be made reaches the error box and changes no field.
TEST_F(MeasuredCurveTest, AFitThatFailsIsReportedAndChangesNothing) {
  const struct {
    const char* Name;
    bool Loaded;
    const char* S;
    const char* T;
    const char* Message;
    const std::type_info& Class;
  } cases[] = {
      {"no curve", false, "0.5", "300",
       "no measured curve is loaded: open one with \"Open measured curve…\" first",
       typeid(EFitError)},
      {"S not a number", true, "0.5 cm", "300", "'0.5 cm' は浮動小数点数ではありません",
       typeid(EConvertError)},
      {"T zero", true, "0.5", "0", "the temperature T must be positive, not 0", typeid(EFitError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Window().Button2->click();
    if (c.Loaded) Open("measured.csv", MeasuredCsv);
    Window().Edit1->setText(QString::fromLatin1(c.S));
    Window().Edit6->setText(QString::fromLatin1(c.T));
    const QStringList before = FieldTexts();
    CapturedErrors errors;
    Menu().FitToMeasuredCurveAction->trigger();
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_EQ(errors.Errors()[0].Message, c.Message);
    EXPECT_EQ(*errors.Errors()[0].Class, c.Class);
    EXPECT_EQ(FieldTexts(), before);
    EXPECT_EQ(Window().Series1->Count(), 0);
  }
}

}  // namespace
}  // namespace ivcurve

namespace ivcurve {
namespace {

// Each option's check mark sets the chart's option and is kept for the next
// window; a fresh settings folder starts with every option off.
TEST(ChartOptionsMenu, CheckMarksSetTheChartsOptionsAndAreKeptForTheNextWindow) {
  for (std::size_t i = 0; i < ChartOptionItems.size(); ++i) {
    SCOPED_TRACE(ChartOptionItems[i].Text);
    WriteChartOptions(ChartOptions());
    const auto options = [](const TForm1& window) {
      std::vector<bool> on;
      for (const ChartOptionItem& item : ChartOptionItems) {
        on.push_back(window.Chart1->Options().*item.Option);
      }
      return on;
    };
    auto first = std::make_unique<TForm1>();
    TChartMenu* menu = first->Chart1->findChild<TChartMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(options(*first), std::vector<bool>(ChartOptionItems.size(), false));
    ASSERT_TRUE(menu->OptionActions[i]->isCheckable());
    EXPECT_FALSE(menu->OptionActions[i]->isChecked());
    menu->OptionActions[i]->trigger();
    std::vector<bool> expectedOn(ChartOptionItems.size(), false);
    expectedOn[i] = true;
    EXPECT_EQ(options(*first), expectedOn);
    first.reset();

    const auto second = std::make_unique<TForm1>();
    EXPECT_EQ(options(*second), expectedOn);
    EXPECT_TRUE(second->Chart1->findChild<TChartMenu*>()->OptionActions[i]->isChecked());
  }
  WriteChartOptions(ChartOptions());
}

}  // namespace
}  // namespace ivcurve
