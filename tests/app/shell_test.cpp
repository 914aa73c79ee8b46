#include "app/shell.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "captured_reports.h"
#include "core/errors.h"
#include "core/math_error_report.h"
#include "window/main_window.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

std::string ThisExecutable() { return QCoreApplication::applicationFilePath().toStdString(); }

TEST(ApplicationTitleTest, IsTheFileNameBeforeItsFirstDotWithTheRestLowerCased) {
  const struct {
    const char* Path;
    const char* Title;
  } cases[] = {
      {"/usr/local/bin/SOLAR", "Solar"},
      {"cell.sim", "cell"},
      {"IV", "Iv"},
      {"/home/user/build/app/ivcurve", "ivcurve"},  // the first character keeps its case
      {"/opt/v1.2/CELL.SIM.BIN", "Cell"},  // a dot in a folder's name does not count
      {"/opt/ÉCOLE", "École"},
      {"/opt/.hidden", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplicationTitle(c.Path), c.Title) << c.Path;
  }
}

TEST(ExecutableFileNameTest, KeepsExtensionAndCase) {
  EXPECT_EQ(ExecutableFileName("/usr/bin/CELL.SIM"), "CELL.SIM");
  EXPECT_EQ(ExecutableFileName("ivcurve"), "ivcurve");
}

TEST(ReportExceptionTest, ShowsTheMessageWithThePeriodRuleUnderTheTitle) {
  const struct {
    const char* Message;
    const char* Shown;
  } cases[] = {
      {"Overflow", "Overflow."},
      {"x1", "x1."},
      {"a/", "a/."},  // from the slash upwards the period is added
      {"done.", "done."},
      {"(see above)", "(see above)"},
      {"trailing ", "trailing "},
      {"dash-", "dash-"},
      {"!", "!"},
      {"", ""},
      {"'x' は浮動小数点数ではありません", "'x' は浮動小数点数ではありません."},
      {"ｶﾀｶﾅ", "ｶﾀｶﾅ."},
  };
  TForm1 window;
  Form1 = &window;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    CapturedReports reports;
    ReportException(Exception(c.Message));
    ASSERT_EQ(reports.Boxes().size(), 1u);
    const MessageBoxContent& box = reports.Boxes().front();
    EXPECT_EQ(box.Text, c.Shown);
    EXPECT_EQ(box.Caption, ApplicationTitle(ThisExecutable()));
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
    EXPECT_EQ(box.Owner, &window);
  }
  Form1 = nullptr;
}

TEST(ReportMathErrorTest, IsInstalledAtStartUpAndNamesFunctionAndCondition) {
  CapturedReports reports;
  CallMathErrorReport("exp", "OVERFLOW");
  ASSERT_EQ(reports.Boxes().size(), 1u);
  const MessageBoxContent& box = reports.Boxes().front();
  EXPECT_EQ(box.Text, "exp: OVERFLOW error");
  EXPECT_EQ(box.Caption, ExecutableFileName(ThisExecutable()));
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
  EXPECT_EQ(box.Owner, nullptr);
}

TEST(ReportMathErrorTest, ShowsOneBoxPerRunHoweverManyEvaluationsOverflow) {
  CapturedReports reports;
  {
    const OneMathErrorReportPerRun firstRun;
    for (int evaluation = 0; evaluation < 3; ++evaluation) CallMathErrorReport("exp", "OVERFLOW");
  }
  {
    const OneMathErrorReportPerRun secondRun;
    CallMathErrorReport("exp", "OVERFLOW");
  }
  EXPECT_EQ(reports.Boxes().size(), 2u);
}

// Clicks on a real box, as the user would, once it is up.
void PressOkWhenTheBoxShows(QMessageBox::StandardButtons* buttonsSeen, QString* textSeen,
                            QString* titleSeen, QMessageBox::Icon* iconSeen) {
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return PressOkWhenTheBoxShows(buttonsSeen, textSeen, titleSeen, iconSeen);
    *buttonsSeen = box->standardButtons();
    *textSeen = box->text();
    *titleSeen = box->windowTitle();
    *iconSeen = box->icon();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
}

TEST(ShowMessageBoxTest, ShowsAModalBoxWithOneOkButtonAndReturnsWhenItIsPressed) {
  QMessageBox::StandardButtons buttons;
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  PressOkWhenTheBoxShows(&buttons, &text, &title, &icon);
  ShowMessageBox({"<b>1e500</b> ist keine Zahl.", "Ivcurve", QMessageBox::Critical, nullptr});
  EXPECT_EQ(buttons, QMessageBox::Ok);
  EXPECT_EQ(text, QStringLiteral("<b>1e500</b> ist keine Zahl."));
  EXPECT_EQ(title, QStringLiteral("Ivcurve"));
  EXPECT_EQ(icon, QMessageBox::Critical);
}

// A widget that grabs the mouse and then fails while it handles an event of
// its own kind, outside the window's guarded handlers.
class FailingWidget : public QWidget {
 public:
  static constexpr QEvent::Type FailEvent = QEvent::User;

  explicit FailingWidget(std::function<void()> fail) : fail_(std::move(fail)) { resize(50, 50); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != FailEvent) return QWidget::event(event);
    grabMouse();
    fail_();
    return true;
  }

 private:
  std::function<void()> fail_;
};

TEST(EventLoopGuardTest, ReportsAnErrorEscapingAHandlerOnceAndReleasesTheMouse) {
  const struct {
    const char* What;
    std::function<void()> Fail;
    std::string Shown;
  } cases[] = {
      {"system error", [] { throw EZeroDivide(); }, "0 による浮動小数点数除算."},
      {"other C++ error", [] { throw std::runtime_error("disk full"); }, "disk full."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    CapturedReports reports;
    FailingWidget widget(c.Fail);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QEvent fail(FailingWidget::FailEvent);
    QApplication::sendEvent(&widget, &fail);
    ASSERT_EQ(reports.Boxes().size(), 1u);
    EXPECT_EQ(reports.Boxes().front().Text, c.Shown);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(reports.Boxes().size(), 1u);
  }
}

TEST(EventLoopGuardTest, AFailedRunIsReportedAndTheNextRunCompletes) {
  CapturedReports reports;
  TForm1 window;
  Form1 = &window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  window.Edit4->setText(QStringLiteral("0"));  // Rsh = 0: a division by zero at the first sample
  QTest::mouseClick(window.Button1, Qt::LeftButton);
  ASSERT_EQ(reports.Boxes().size(), 1u);
  EXPECT_EQ(reports.Boxes().front().Text, "0 による浮動小数点数除算.");
  EXPECT_EQ(reports.Boxes().front().Owner, &window);
  EXPECT_EQ(window.Edit8->text(), QString());

  window.Edit4->setText(QStringLiteral("50e3"));
  QTest::mouseClick(window.Button1, Qt::LeftButton);
  EXPECT_EQ(reports.Boxes().size(), 1u);
  EXPECT_EQ(window.Edit8->text(), QStringLiteral("0.00345497338793009"));
  EXPECT_EQ(window.Edit12->text(), QStringLiteral("49999.9999829497"));
  Form1 = nullptr;
}

TEST(RunMainWindowTest, ReturnsZeroWhenTheWindowIsClosed) {
  bool shownAtStart = false;
  QTimer::singleShot(0, [&] {
    shownAtStart = Form1 != nullptr && Form1->isVisible();
    if (Form1) Form1->close();
  });
  EXPECT_EQ(RunMainWindow(), 0);
  EXPECT_TRUE(shownAtStart);
  EXPECT_EQ(Form1, nullptr);
}

}  // namespace
}  // namespace ivcurve
