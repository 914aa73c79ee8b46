// A file that the chart's menu cannot write, a measured curve that cannot be
// read and a fit without a curve: each chosen from the open menu with the
// mouse, as the user would, and shown in the application's error box.

#include <QApplication>
#include <QContextMenuEvent>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <QStringList>

#include "app/shell.h"
#include "captured_reports.h"
#include "chart/chart.h"
#include "window/chart_menu.h"
#include "window/main_window.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

// The main window as Form1, and a chooser that answers with target_.
class ChartMenuReportTest : public ::testing::Test {
 protected:
  ChartMenuReportTest()
      : outerChooser_(InstallFileChooser(
            [this](QWidget*, const FileQuestion&) -> std::optional<std::string> {
              return target_;
            })) {
    Form1 = &window_;
  }
  ~ChartMenuReportTest() override {
    Form1 = nullptr;
    InstallFileChooser(outerChooser_);
  }

  // Opens the chart's menu with the right button and clicks the action.
  void ChooseFromChartMenu(QAction* TChartMenu::*action) {
    TChart* chart = window_.Chart1;
    const QPoint place = chart->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, place, chart->mapToGlobal(place));
    QApplication::sendEvent(chart, &rightClick);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* chosen = chart->findChild<TChartMenu*>()->*action;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
  }

  void ExpectOneBox(const CapturedReports& reports, const std::string& text) {
    ASSERT_EQ(reports.Boxes().size(), 1u);
    const MessageBoxContent& box = reports.Boxes().front();
    EXPECT_EQ(box.Text, text);
    EXPECT_EQ(box.Caption, ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
    EXPECT_EQ(box.Owner, &window_);
  }

  TForm1 window_;
  std::string target_;

 private:
  FileChooser outerChooser_;
};

TEST_F(ChartMenuReportTest, AFileThatCannotBeWrittenIsShownInTheErrorBox) {
  QTemporaryDir folder;
  const QString plainFile = folder.filePath(QStringLiteral("plain"));
  QFile plain(plainFile);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  target_ = plainFile.toStdString() + "/points.csv";  // a file used as a folder
  window_.show();
  CapturedReports reports;
  ChooseFromChartMenu(&TChartMenu::SavePointsAsCsvAction);
  ExpectOneBox(reports, "'" + target_ + "' に書き込めません: Not a directory.");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(target_)));
}

TEST_F(ChartMenuReportTest, ABadMeasuredCurveIsShownInTheErrorBox) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("curve.csv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("V,I\n0.1,-0.004\n0.2\n");
  file.close();
  target_ = path.toStdString();
  window_.show();
  CapturedReports reports;
  ChooseFromChartMenu(&TChartMenu::OpenMeasuredCurveAction);
  ExpectOneBox(reports, "line 3: 1 field where the header has 2.");
  EXPECT_EQ(window_.Chart1->MeasuredSeries().Count(), 0);
  EXPECT_TRUE(window_.HeldMeasuredCurve().Points.empty());
}

// A curve no single-diode cell reproduces: the fit is refused in the error box
// with what to check, and no field changes.
TEST_F(ChartMenuReportTest, ANonsenseCurvesFitIsRefusedInTheErrorBoxAndChangesNoField) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("zigzag.csv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("V,I\n0,-0.004\n0.1,0.004\n0.2,-0.004\n0.3,0.004\n0.4,-0.004\n0.5,0.004\n0.6,-0.004\n"
             "0.7,0.004\n");
  file.close();
  target_ = path.toStdString();
  window_.show();
  CapturedReports reports;
  ChooseFromChartMenu(&TChartMenu::OpenMeasuredCurveAction);
  ASSERT_TRUE(reports.Boxes().empty());
  QStringList before;
  for (TEdit* field : window_.InputFields()) before << field->text();
  for (TEdit* field : window_.ResultFields()) before << field->text();
  ChooseFromChartMenu(&TChartMenu::FitToMeasuredCurveAction);
  ASSERT_EQ(reports.Boxes().size(), 1u);
  const std::string text = reports.Boxes().front().Text;
  SCOPED_TRACE(text);
  EXPECT_EQ(text.rfind("no single-diode cell reproduces the curve: the best fit misses it by ", 0), 0u);
  EXPECT_NE(text.find("check the current's sign"), std::string::npos);
  QStringList after;
  for (TEdit* field : window_.InputFields()) after << field->text();
  for (TEdit* field : window_.ResultFields()) after << field->text();
  EXPECT_EQ(after, before);
  EXPECT_FALSE(window_.ChartMenu->UndoFitAction->isEnabled());
  EXPECT_EQ(window_.Series1->Count(), 0);
}

TEST_F(ChartMenuReportTest, AFitWithoutAMeasuredCurveIsShownInTheErrorBox) {
  window_.show();
  CapturedReports reports;
  ChooseFromChartMenu(&TChartMenu::FitToMeasuredCurveAction);
  ExpectOneBox(reports,
               "no measured curve is loaded: open one with \"Open measured curve…\" first.");
  EXPECT_EQ(window_.Edit2->text(), QStringLiteral("10e-3"));
}

}  // namespace
}  // namespace ivcurve
