// The measured curve as the window keeps it: the file's points in the file's
// order, the current's sign told from the curve and said in the box beside
// the window with the reading's warnings, the fit's report in that box, the
// fit undone, and the file dialogs' filters and starting folder.

#include <QAction>
#include <QFileDialog>
#include <QScreen>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart_menu_fixture.h"
#include "core/field_text.h"
#include "fit/fit_report.h"
#include "run/fit_run.h"
#include "run/measured_curve.h"
#include "run/measured_curve_figures.h"
#include "window/measured_curve_box.h"

namespace ivcurve {
namespace {

using MeasuredCurveBoxTest = MeasuredCurveTest;
using FileDialogTest = ChartMenuTest;

std::vector<std::pair<double, double>> PairsOf(const std::vector<SweepSample>& points) {
  std::vector<std::pair<double, double>> pairs;
  for (const SweepSample& point : points) pairs.emplace_back(point.V, point.I);
  return pairs;
}

const char ForwardSentence[] =
    "the current rises with the voltage: read as forward current (negative for a lit cell)";
const char GeneratedSentence[] =
    "the current falls with the voltage: read as generated current (positive for a lit cell)";
// The measured figures of the five points from 0.1 V to 0.7 V, which cross
// zero current at 0.4 V and reach no short circuit.
const char FiveScaledFigures[] =
    "measured_Isc undefined\n"
    "missing measured_Isc: the curve does not reach short circuit (0 V); its voltages run from 0.1 V to 0.7 V\n"
    "measured_Voc 0.4\n";

// Whichever sign the file gives a lit cell's current, the window keeps and the
// chart draws it counted forward, and the box says how it was read; the window
// keeps the file's order, the chart sorts by V.
TEST_F(MeasuredCurveBoxTest, OpenTellsTheCurrentsSignAndTheUnitWarningsInTheBox) {
  const struct {
    const char* Name;
    const char* Csv;
    std::vector<std::pair<double, double>> Held;  // in the file's order, counted forward
    std::string Box;
  } cases[] = {
      {"forward.csv", MeasuredCsv,
       {{0.7, 0.002}, {0.1, -0.004}, {0.4, 0}, {0.55, 0.001}, {0.25, -0.003}},
       std::string("forward.csv: 5 points\n") + ForwardSentence + "\n" + FiveScaledFigures +
           "measured_Pmax 0.00087529848369644\nmeasured_Vmp 0.190650514238205\nmeasured_Imp 0.00459111525187293\n"
           "measured_FF undefined\n"},
      {"generated.csv", "V,I\n0.7,-0.002\n0.1,0.004\n0.4,0\n0.55,-0.001\n0.25,0.003\n",
       {{0.7, 0.002}, {0.1, -0.004}, {0.4, 0}, {0.55, 0.001}, {0.25, -0.003}},
       std::string("generated.csv: 5 points\n") + GeneratedSentence + "\n" + FiveScaledFigures +
           "measured_Pmax 0.00087529848369644\nmeasured_Vmp 0.190650514238205\nmeasured_Imp 0.00459111525187293\n"
           "measured_FF undefined\n"},
      {"milliamperes.csv", "V,I\n0.1,-4000\n0.25,-3000\n0.4,0\n0.55,1000\n0.7,2000\n",
       {{0.1, -4000}, {0.25, -3000}, {0.4, 0}, {0.55, 1000}, {0.7, 2000}},
       std::string("milliamperes.csv: 5 points\n") + ForwardSentence +
           "\nwarning: the file holds currents above 1 kA: if they are not in amperes, give the unit in "
           "the header, as in 'I (mA)'\n" + FiveScaledFigures +
           "measured_Pmax 875.29848369644\nmeasured_Vmp 0.190650514227242\nmeasured_Imp 4591.11525213694\n"
           "measured_FF undefined\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CapturedErrors errors;
    Open(c.Name, c.Csv);
    EXPECT_TRUE(errors.Errors().empty());
    EXPECT_EQ(PairsOf(Window().HeldMeasuredCurve().Points), c.Held);
    std::vector<std::pair<double, double>> sorted = c.Held;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(PointsOf(Measured()), sorted);
    EXPECT_TRUE(Window().MeasuredCurveBox->isVisible());
    EXPECT_EQ(Window().MeasuredCurveBox->Text().toStdString(), c.Box);
  }
}

// A file of current densities becomes currents by the file's own area where it
// states one, else by the area in the S field, as the fit will take it; with
// neither the file is refused and the window keeps what it had.
TEST_F(MeasuredCurveBoxTest, ADensityFileTakesItsOwnAreaElseTheSField) {
  const std::string densities = "V,J (mA/cm2)\n0.1,-8\n0.25,-6\n0.4,0\n0.55,2\n0.7,4\n";
  const struct {
    const char* Name;
    std::string Csv;
    const char* Area;
    std::optional<double> CurrentAt0V1;  // A; none where the file is refused
  } cases[] = {
      {"own_area.csv", "Area (cm2),0.25\n" + densities, "0.5", -0.002},
      {"field_area.csv", densities, "0.5", -0.004},
      {"field_area_changed.csv", densities, "2", -0.016},
      {"no_area.csv", densities, "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Window().Edit1->setText(QString::fromUtf8(c.Area));
    CapturedErrors errors;
    Open(c.Name, c.Csv);
    if (c.CurrentAt0V1) {
      EXPECT_TRUE(errors.Errors().empty());
      ASSERT_FALSE(Window().HeldMeasuredCurve().Points.empty());
      EXPECT_DOUBLE_EQ(Window().HeldMeasuredCurve().Points.front().I, *c.CurrentAt0V1);
    } else {
      ASSERT_EQ(errors.Errors().size(), 1u);
      const std::string& message = errors.Errors().front().Message;
      EXPECT_NE(message.find("needs the cell area"), std::string::npos) << message;
    }
  }
}

// The box shows, below the curve's lines, what `ivcurve-cli --fit` prints for
// the same curve: the cell, RMSE, every interval, and a note where the data
// leave a parameter open. Another curve opened takes the report away.
TEST_F(MeasuredCurveBoxTest, FitShowsTheReportOfTheCommandLineInTheBox) {
  CellParameters noShunt = DefaultCell;
  noShunt.Rsh = std::numeric_limits<double>::infinity();
  // 111 points from reverse bias to near the open-circuit voltage.
  const struct {
    const char* Name;
    std::string Csv;
    const char* Line;  // a line the report must hold
  } cases[] = {{"default.csv", ExactCurveCsv(DefaultCell, -0.2, 0.85, 111), "\nJph_ci95 "},
               {"no-shunt.csv", ExactCurveCsv(noShunt, -0.2, 0.9, 111), "\nnote Rsh: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string& csv = c.Csv;
    Open(c.Name, csv);
    CapturedErrors errors;
    Menu().FitToMeasuredCurveAction->trigger();
    ASSERT_TRUE(errors.Errors().empty()) << errors.Errors()[0].Message;

    const FitResult fit = FitMeasuredCurve(ReadMeasuredCurve(csv).Points, 0.5, 300).Result;
    const auto format = [](double value) { return FormatFieldNumber(value, '.'); };
    const std::string report = FitReportText(fit, format);
    const std::string figures =
        MeasuredFiguresText(ComputeMeasuredFigures(ReadMeasuredCurve(csv).Points, std::nullopt, std::nullopt), false,
                            false, format);
    const std::string shown = Window().MeasuredCurveBox->Text().toStdString();
    EXPECT_EQ(shown, std::string(c.Name) + ": 111 points\n" + ForwardSentence + "\n" + figures + "\n" + report);
    EXPECT_NE(shown.find("\nmeasured_Isc 0.004999"), std::string::npos);
    EXPECT_NE(shown.find("\nRMSE "), std::string::npos);
    EXPECT_NE(shown.find("\nJo_ci95 "), std::string::npos);
    EXPECT_NE(shown.find(c.Line), std::string::npos);
  }
  Open("again.csv", MeasuredCsv);
  EXPECT_EQ(Window().MeasuredCurveBox->Text().toStdString(),
            std::string("again.csv: 5 points\n") + ForwardSentence + "\n" + FiveScaledFigures +
                "measured_Pmax 0.00087529848369644\nmeasured_Vmp 0.190650514238205\n"
                "measured_Imp 0.00459111525187293\nmeasured_FF undefined\n");
}

// The box opens right of the window where the screen has room for it, else
// as far right as the screen allows: never off the screen.
TEST_F(MeasuredCurveBoxTest, TheBoxOpensBesideTheWindowOnTheScreen) {
  const QRect screen = Window().screen()->availableGeometry();
  TMeasuredCurveBox& box = *Window().MeasuredCurveBox;
  const struct {
    const char* Name;
    int WindowLeft;  // px on the screen
    bool Room;       // for the box right of the window
  } cases[] = {{"room on the right", screen.left() - 400, true}, {"no room", screen.left() + 225, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Window().RemoveMeasuredCurve();  // closes the box
    Window().move(c.WindowLeft, screen.top());
    Window().show();
    const QRect window = Window().frameGeometry();
    ASSERT_EQ(window.right() + 1 + 8 + box.width() + 8 <= screen.right() + 1, c.Room);  // 8: a frame at most
    Open("measured.csv", MeasuredCsv);
    ASSERT_TRUE(box.isVisible());
    EXPECT_TRUE(screen.contains(box.frameGeometry())) << box.frameGeometry().x();
    EXPECT_EQ(box.frameGeometry().top(), window.top());
    if (c.Room) EXPECT_EQ(box.frameGeometry().left(), window.right() + 1 + 8);
    else EXPECT_EQ(box.frameGeometry().right(), screen.right());
  }
}

// The fit's own warnings follow its report, as the command line writes them
// after its own.
TEST_F(MeasuredCurveBoxTest, TheFitsWarningsFollowItsReport) {
  Open("cell.csv", ExactCurveCsv(DefaultCell, -0.2, 0.85, 111));
  Window().Edit6->setText(QStringLiteral("50"));  // degrees Celsius meant
  CapturedErrors errors;
  Menu().FitToMeasuredCurveAction->trigger();
  ASSERT_TRUE(errors.Errors().empty()) << errors.Errors()[0].Message;
  const std::string shown = Window().MeasuredCurveBox->Text().toStdString();
  SCOPED_TRACE(shown);
  const std::size_t warning =
      shown.find("\nwarning: T = 50 K: the temperature is in kelvin (300 K is 27 degrees Celsius)\n");
  ASSERT_NE(warning, std::string::npos);
  EXPECT_GT(warning, shown.find("\nJo_ci95 "));
}

QStringList InputTexts(TForm1& window) {
  QStringList texts;
  for (TEdit* field : window.InputFields()) texts << field->text();
  return texts;
}

QStringList ResultTexts(TForm1& window) {
  QStringList texts;
  for (TEdit* field : window.ResultFields()) texts << field->text();
  return texts;
}

void SetInputTexts(TForm1& window, const QStringList& texts) {
  for (int i = 0; i < texts.size(); ++i) window.InputFields()[i]->setText(texts[i]);
}

// "Undo fit" writes back the seven texts from before the last fit, the user's
// own ones included, and runs nothing; a refused fit in between changes
// neither the fields nor what is undone.
TEST_F(MeasuredCurveBoxTest, UndoFitWritesBackTheSevenTextsFromBeforeTheLastFit) {
  EXPECT_FALSE(Menu().UndoFitAction->isEnabled());
  Open("cell.csv", ExactCurveCsv(DefaultCell, 0, 0.85, 100));
  const QStringList typed = {"0.5", "20e-3", "3", "2000", "1.3", "300", "1e-10"};
  SetInputTexts(Window(), typed);
  Window().Simulate();
  const QStringList shownBefore = ResultTexts(Window());
  ASSERT_FALSE(shownBefore.front().isEmpty());
  Menu().FitToMeasuredCurveAction->trigger();
  ASSERT_NE(ResultTexts(Window()), shownBefore);
  const QStringList fitted = InputTexts(Window());
  ASSERT_NE(fitted, typed);
  EXPECT_TRUE(Menu().UndoFitAction->isEnabled());

  Window().Edit6->setText(QStringLiteral("0"));  // T = 0: refused
  CapturedErrors errors;
  Menu().FitToMeasuredCurveAction->trigger();
  ASSERT_EQ(errors.Errors().size(), 1u);
  QStringList refused = fitted;
  refused[5] = QStringLiteral("0");
  EXPECT_EQ(InputTexts(Window()), refused);
  EXPECT_TRUE(Menu().UndoFitAction->isEnabled());

  const int pointsBefore = Window().Series1->Count();
  Menu().UndoFitAction->trigger();
  EXPECT_EQ(InputTexts(Window()), typed);
  // The figures beside them are those of the typed cell again.
  EXPECT_EQ(ResultTexts(Window()), shownBefore);
  EXPECT_EQ(Window().Series1->Count(), pointsBefore);
  EXPECT_FALSE(Menu().UndoFitAction->isEnabled());
  Window().Edit2->setText(QStringLiteral("typed after"));
  Window().UndoFit();  // nothing left to undo
  EXPECT_EQ(Window().Edit2->text(), QStringLiteral("typed after"));
}

// "Residuals" shows the measured less the fitted current below the report:
// for a curve the model draws itself, all within a few pA.
TEST_F(MeasuredCurveBoxTest, ResidualsOfTheFitShowBelowTheReportWhenChecked) {
  Open("cell.csv", ExactCurveCsv(DefaultCell, 0, 0.85, 50));
  Menu().FitToMeasuredCurveAction->trigger();
  const TResidualPlot& plot = Window().MeasuredCurveBox->ResidualPlot();
  EXPECT_FALSE(plot.isVisible());
  ASSERT_EQ(plot.Residuals().size(), 50u);
  for (const SweepSample& r : plot.Residuals()) EXPECT_LT(std::abs(r.I), 1e-11) << r.V;
  Menu().ResidualsAction->trigger();
  EXPECT_TRUE(plot.isVisible());
  Menu().ResidualsAction->trigger();
  EXPECT_FALSE(plot.isVisible());
}

// "clear" keeps the curve and its box; "Remove measured curve" forgets it:
// the box closes and a fit has nothing to fit.
TEST_F(MeasuredCurveBoxTest, RemoveForgetsTheCurveAndClosesTheBoxWhichClearKeeps) {
  Open("measured.csv", MeasuredCsv);
  Window().Button2->click();
  EXPECT_EQ(Window().HeldMeasuredCurve().Points.size(), 5u);
  EXPECT_TRUE(Window().MeasuredCurveBox->isVisible());
  Menu().RemoveMeasuredCurveAction->trigger();
  EXPECT_TRUE(Window().HeldMeasuredCurve().Points.empty());
  EXPECT_FALSE(Window().MeasuredCurveBox->isVisible());
  EXPECT_TRUE(Window().MeasuredCurveBox->Text().isEmpty());
  CapturedErrors errors;
  Menu().FitToMeasuredCurveAction->trigger();
  ASSERT_EQ(errors.Errors().size(), 1u);
  EXPECT_EQ(errors.Errors()[0].Message, "no measured curve is loaded: open one with \"Open measured curve…\" first");
}

// Instruments name their exports as they like: every question offers all
// files beside its own type, in that order.
TEST_F(FileDialogTest, EveryFileDialogOffersAllFilesBesideItsOwnType) {
  const struct {
    const char* Name;
    QAction* TChartMenu::*Action;
    QString OwnType;
  } cases[] = {{"save CSV", &TChartMenu::SavePointsAsCsvAction, QStringLiteral("CSV (*.csv)")},
               {"save PNG", &TChartMenu::SaveChartAsPngAction, QStringLiteral("PNG (*.png)")},
               {"open curve", &TChartMenu::OpenMeasuredCurveAction, QStringLiteral("CSV (*.csv)")}};
  Answer(std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    (Menu().*c.Action)->trigger();
    const auto dialog = FileDialog(Window().Chart1, Questions().back());
    EXPECT_EQ(dialog->nameFilters(), QStringList({c.OwnType, QStringLiteral("All files (*)")}));
    EXPECT_EQ(dialog->selectedNameFilter(), c.OwnType);
  }
}

// The folder of the last file chosen, to open or to save, is where the next
// dialog of any kind starts; a cancelled question keeps it.
TEST_F(FileDialogTest, TheNextFileDialogStartsInTheFolderOfTheLastFileChosen) {
  const QDir folder(QString::fromStdString(PathOf("")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral("curves")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral("saved")));
  const std::string curve = PathOf("curves/measured.csv");
  Write(curve, MeasuredCsv);
  const struct {
    const char* Name;
    QAction* TChartMenu::*Action;
    std::optional<std::string> Answer;
    QString Folder;  // where the next dialog starts
  } steps[] = {
      {"open", &TChartMenu::OpenMeasuredCurveAction, curve, folder.filePath(QStringLiteral("curves"))},
      {"save", &TChartMenu::SavePointsAsCsvAction, PathOf("saved/points.csv"),
       folder.filePath(QStringLiteral("saved"))},
      {"cancel", &TChartMenu::OpenMeasuredCurveAction, std::nullopt, folder.filePath(QStringLiteral("saved"))},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    Answer(step.Answer);
    CapturedErrors errors;
    (Menu().*step.Action)->trigger();
    EXPECT_TRUE(errors.Errors().empty());
    for (const FileQuestion::Purpose purpose : {FileQuestion::Purpose::Open, FileQuestion::Purpose::Save}) {
      FileQuestion question;
      question.Asked = purpose;
      EXPECT_EQ(FileDialog(Window().Chart1, question)->directory().absolutePath(), step.Folder);
    }
  }
}

}  // namespace
}  // namespace ivcurve
