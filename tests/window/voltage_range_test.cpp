// The chart menu's "Voltage range…": the range the dialog is given and the one
// the next runs sweep, the chart's voltage axis following it, a bad range
// refused with the window's message and the old one kept, and Enter in the
// dialog starting no run. The dialog is replaced by an asker that answers at
// once, except where the dialog itself is under test.

#include "window/voltage_range_dialog.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "core/sweep.h"
#include "support/expect_error.h"
#include "window/chart_menu.h"
#include "window/event_guard.h"
#include "window/main_window.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

// S, Jph, Rs, Rsh, n, T, Jo of a GaAs-like cell, whose open-circuit voltage
// lies above the default range.
const InputTexts GaAsLikeCell = {"0.5", "25e-3", "1", "50e3", "1", "300", "1e-19"};

class VoltageRangeTest : public ::testing::Test {
 protected:
  VoltageRangeTest()
      : window_(std::make_unique<TForm1>()),
        outerAsker_(InstallVoltageRangeAsker(
            [this](QWidget*, const VoltageRangeTexts& current,
                   const VoltageRangeCheck&) -> std::optional<VoltageRangeTexts> {
              shown_.push_back(current);
              return answer_;
            })),
        outerHandler_(InstallEventErrorHandler(
            [this](const std::exception& error) { errors_.push_back(WindowText(error)); })) {}
  ~VoltageRangeTest() override {
    InstallEventErrorHandler(std::move(outerHandler_));
    InstallVoltageRangeAsker(std::move(outerAsker_));
  }

  TForm1& Window() { return *window_; }
  // trigger() runs the menu's handler before it returns, so the caller can check Shown(), Errors()
  // and the range on the next line. std::nullopt stands for a cancelled dialog.
  void ChooseRange(std::optional<VoltageRangeTexts> answer) {
    answer_ = std::move(answer);
    Window().Chart1->findChild<TChartMenu*>()->VoltageRangeAction->trigger();
  }
  // Types the cell into the input fields, in the order of InputTexts, and simulates as an event
  // handler would, so a failure ends up in Errors() instead of leaving the test body.
  void Run(const InputTexts& cell) {
    for (std::size_t i = 0; i < cell.size(); ++i) {
      Window().InputFields()[i]->setText(QString::fromStdString(cell[i]));
    }
    RunEventHandler([&] { Window().Simulate(); });
  }
  // Qt's y grows downward, so a label box whose top lies past half the chart's height is in the
  // lower half, where the voltage labels stand.
  std::vector<std::string> BottomLabels() {
    std::vector<std::string> texts;
    const int chartMiddle = Window().Chart1->height() / 2;
    for (const AxisLabel& label : Window().Chart1->AxisLabels()) {
      if (label.Box.top() > chartMiddle) texts.push_back(label.Text);
    }
    return texts;
  }
  const std::vector<VoltageRangeTexts>& Shown() const { return shown_; }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::unique_ptr<TForm1> window_;
  std::optional<VoltageRangeTexts> answer_;
  std::vector<VoltageRangeTexts> shown_;
  std::vector<std::string> errors_;
  VoltageRangeAsker outerAsker_;
  EventErrorHandler outerHandler_;
};

TEST_F(VoltageRangeTest, TheNextRunSweepsTheChosenRangeAndTheAxisFollows) {
  ChooseRange(VoltageRangeTexts{"0", "1.2", "0.002"});
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], (VoltageRangeTexts{"-0.2", "0.9", "0.001"}));
  const VoltageRange chosen{0, 1.2, 0.002};
  EXPECT_EQ(Window().SweepRange(), chosen);

  Run(GaAsLikeCell);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  const ChartRun& run = Window().Chart1->Runs().Runs().back();
  std::vector<double> voltages;
  const std::vector<std::vector<SweepSample>> points = Window().Chart1->Runs().PointsByRun();
  for (const SweepSample& sample : points.back()) voltages.push_back(sample.V);
  EXPECT_EQ(voltages, SweepVoltages(chosen));
  ASSERT_TRUE(run.Figures.has_value());
  EXPECT_NEAR(run.Figures->Voc, 1.036, 0.001);
  for (TEdit* result : Window().ResultFields()) EXPECT_FALSE(result->text().isEmpty());

  EXPECT_EQ(Window().Chart1->VoltageRange().Minimum, 0);
  EXPECT_EQ(Window().Chart1->VoltageRange().Maximum, 1.2);
  const std::vector<std::string> labels = BottomLabels();
  EXPECT_NE(std::find(labels.begin(), labels.end(), "1.2"), labels.end());
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "-0.02"), labels.end());

  // The next question shows the range in use.
  ChooseRange(std::nullopt);
  EXPECT_EQ(Shown().back(), (VoltageRangeTexts{"0", "1.2", "0.002"}));
  EXPECT_EQ(Window().SweepRange(), chosen);
}

TEST_F(VoltageRangeTest, TheDefaultRangeKeepsTheDesignedAxis) {
  ChooseRange(VoltageRangeTexts{"0", "1.2", "0.002"});
  // The range was first moved away, so this shows the axis coming back rather than never having
  // changed.
  ChooseRange(VoltageRangeTexts{"-0.2", "0.9", "0.001"});
  EXPECT_EQ(Window().SweepRange(), VoltageRange{});
  EXPECT_EQ(Window().Chart1->VoltageRange().Minimum, DefaultVoltageMinimum);
  EXPECT_EQ(Window().Chart1->VoltageRange().Maximum, DefaultVoltageMaximum);
}

// Ranges the sweep accepts but the designed axis never had to span: one
// voltage, a few nanovolts, kilovolts.
TEST_F(VoltageRangeTest, TheChartDrawsAnyAcceptedRange) {
  for (const VoltageRangeTexts& typed : {VoltageRangeTexts{"0.5", "0.5", "0.001"},
                                         VoltageRangeTexts{"0", "4e-9", "1e-9"},
                                         VoltageRangeTexts{"-1000", "1000", "1"}}) {
    SCOPED_TRACE(typed[0] + " " + typed[1] + " " + typed[2]);
    ChooseRange(typed);
    // Errors() is left unchecked: this test is about drawing, and a range of a single voltage need
    // not contain the open-circuit voltage.
    Run({"0.5", "35e-3", "10", "50e3", "1.5", "300", "10e-13"});
    const QImage picture = Window().Chart1->grab().toImage();
    EXPECT_EQ(picture.size(), Window().Chart1->size());
    EXPECT_FALSE(BottomLabels().empty());
  }
}

TEST_F(VoltageRangeTest, ABadRangeIsRefusedWithItsMessageAndTheRangeStays) {
  const struct {
    VoltageRangeTexts Typed;
    const char* Message;
  } cases[] = {
      {{"1", "0", "0.001"}, "掃引の開始電圧が終了電圧より大きくなっています"},
      {{"0", "1", "0"}, "電圧の刻みが小さすぎて電圧が進みません"},
      {{"0", "1", "-0.001"}, "電圧の刻みが小さすぎて電圧が進みません"},
      {{"0", "1e6", "1e-3"}, "掃引の点数が多すぎます (1000 万点まで)"},
      // 10,000,001 voltages: once taken, every run failed with this message.
      {{"-0.2", "0.9", "1.1e-7"}, "掃引の点数が多すぎます (1000 万点まで)"},
  };
  ChooseRange(VoltageRangeTexts{"0", "1.2", "0.002"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed[0] + " " + c.Typed[1] + " " + c.Typed[2]);
    const std::size_t before = Errors().size();
    ChooseRange(c.Typed);
    ASSERT_EQ(Errors().size(), before + 1);
    EXPECT_EQ(Errors().back(), c.Message);
    EXPECT_EQ(Window().SweepRange(), (VoltageRange{0, 1.2, 0.002}));
    EXPECT_EQ(Window().Chart1->VoltageRange().Maximum, 1.2);
  }
}

TEST_F(VoltageRangeTest, ATextThatIsNoNumberIsRefusedAndTheRangeStays) {
  ChooseRange(VoltageRangeTexts{"0", "1,2", "0.002"});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("1,2"), std::string::npos) << Errors()[0];
  EXPECT_EQ(Window().SweepRange(), VoltageRange{});
}

TEST_F(VoltageRangeTest, ARunThatMissesTheOpenCircuitVoltageFailsAndKeepsItsPoints) {
  ChooseRange(VoltageRangeTexts{"0", "0.5", "0.01"});
  Run(GaAsLikeCell);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "開放電圧が掃引範囲内にありません");
  EXPECT_EQ(static_cast<std::size_t>(Window().Series1->Count()),
            SweepVoltages(VoltageRange{0, 0.5, 0.01}).size());
}

// The real dialog: Enter accepts it with the typed range, and its release,
// which reaches the window's field after the dialog closed, starts no run.
TEST_F(VoltageRangeTest, EnterInTheDialogAcceptsItAndStartsNoRun) {
  InstallVoltageRangeAsker(AskVoltageRangeTexts);
  Window().show();
  Window().Edit1->setFocus();
  // trigger() does not return until the dialog closes, so this is queued beforehand and runs
  // inside the dialog's own event loop.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* stop = dialog->findChild<QLineEdit*>(QStringLiteral("StopField"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), QStringLiteral("0.9"));
    stop->setText(QStringLiteral("1.2"));
    // Only the press is sent; its release goes to Edit1 below, as happens when the dialog closes
    // while the key is still down.
    QTest::keyPress(stop, Qt::Key_Return);
  });
  Window().Chart1->findChild<TChartMenu*>()->VoltageRangeAction->trigger();
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Window().SweepRange(), (VoltageRange{-0.2, 1.2, 0.001}));
  QTest::keyRelease(Window().Edit1, Qt::Key_Return);
  EXPECT_EQ(Window().Series1->Count(), 0);
}

// The real dialog: a range the run would refuse is refused on OK with the
// run's message, and the dialog stays open with the texts as typed, to mend.
TEST_F(VoltageRangeTest, ARefusedRangeKeepsTheDialogOpenWithTheTypedTexts) {
  InstallVoltageRangeAsker(AskVoltageRangeTexts);
  Window().show();
  const struct {
    const char* Step;
    const char* Message;
  } refused[] = {
      {"1.1e-7", "掃引の点数が多すぎます (1000 万点まで)"},
      {"0", "電圧の刻みが小さすぎて電圧が進みません"},
      {"1e-3x", "'1e-3x' は浮動小数点数ではありません"},
  };
  std::vector<std::string> seenOpen;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* stop = dialog->findChild<QLineEdit*>(QStringLiteral("StopField"));
    auto* step = dialog->findChild<QLineEdit*>(QStringLiteral("StepField"));
    ASSERT_NE(step, nullptr);
    stop->setText(QStringLiteral("1.2"));
    for (const auto& r : refused) {
      step->setText(QString::fromLatin1(r.Step));
      QTest::keyPress(step, Qt::Key_Return);
      if (dialog->isVisible()) seenOpen.push_back(stop->text().toStdString() + " " + step->text().toStdString());
    }
    step->setText(QStringLiteral("0.002"));
    QTest::keyPress(step, Qt::Key_Return);
  });
  Window().Chart1->findChild<TChartMenu*>()->VoltageRangeAction->trigger();
  ASSERT_EQ(Errors().size(), std::size(refused));
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_EQ(Errors()[i], refused[i].Message);
    ASSERT_LT(i, seenOpen.size());
    EXPECT_EQ(seenOpen[i], std::string("1.2 ") + refused[i].Step);
  }
  EXPECT_EQ(Window().SweepRange(), (VoltageRange{-0.2, 1.2, 0.002}));
}

}  // namespace
}  // namespace ivcurve
