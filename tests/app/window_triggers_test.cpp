// Which user actions start a run. Edit1 holds a text that is not a number, so
// every run ends at once with one error box, and the boxes count the runs.

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "captured_reports.h"
#include "case_name.h"
#include "window/main_window.h"
#include "chart/point_series.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

// A key event enters the window as the window system delivers it, and reaches
// the control that has the focus, or the window itself when none has it: target
// says which one the test means it for.
void Send(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
          bool autoRepeat = false) {
  const QWidget* focused = QApplication::focusWidget();
  EXPECT_EQ(focused ? focused : target->window(), target);
  QTest::simulateEvent(target->window()->windowHandle(), type == QEvent::KeyPress, key, modifiers,
                       QString(), autoRepeat);
}

// Press and release, as one stroke of a key.
void Stroke(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  target->setFocus();
  Send(target, QEvent::KeyPress, key, modifiers);
  Send(target, QEvent::KeyRelease, key, modifiers);
}

struct Trigger {
  const char* Action;
  std::function<void(TForm1&)> Do;
  int Runs;
};

void PrintTo(const Trigger& trigger, std::ostream* out) { *out << trigger.Action; }

class WindowTriggersTest : public ::testing::TestWithParam<Trigger> {};

TEST_P(WindowTriggersTest, StartsTheExpectedNumberOfRuns) {
  TForm1 window;
  window.Edit1->setText(QStringLiteral("x"));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  CapturedReports reports;
  GetParam().Do(window);
  EXPECT_EQ(int(reports.Boxes().size()), GetParam().Runs);
  for (const MessageBoxContent& box : reports.Boxes()) {
    EXPECT_EQ(box.Text, "'x' は浮動小数点数ではありません.");
  }
}

const Trigger Triggers[] = {
    {"Enter in Edit1", [](TForm1& w) { Stroke(w.Edit1, Qt::Key_Return); }, 1},
    {"Enter in Edit4", [](TForm1& w) { Stroke(w.Edit4, Qt::Key_Return); }, 1},
    {"Enter in Edit7", [](TForm1& w) { Stroke(w.Edit7, Qt::Key_Return); }, 1},
    {"keypad Enter in Edit2",
     [](TForm1& w) { Stroke(w.Edit2, Qt::Key_Enter, Qt::KeypadModifier); }, 1},
    {"Shift+Enter in Edit3", [](TForm1& w) { Stroke(w.Edit3, Qt::Key_Return, Qt::ShiftModifier); },
     1},
    {"Ctrl+Enter in Edit5",
     [](TForm1& w) { Stroke(w.Edit5, Qt::Key_Return, Qt::ControlModifier); }, 1},
    {"Enter held in Edit6: one run on the release",
     [](TForm1& w) {
       w.Edit6->setFocus();
       Send(w.Edit6, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
       for (int repeat = 0; repeat < 3; ++repeat) {
         Send(w.Edit6, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, true);
         Send(w.Edit6, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, true);
       }
       Send(w.Edit6, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
     },
     1},
    {"Enter pressed in Edit1, not yet released",
     [](TForm1& w) {
       w.Edit1->setFocus();
       Send(w.Edit1, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
     },
     0},
    {"Enter released in Edit1 after a press elsewhere",
     [](TForm1& w) {
       w.Edit1->setFocus();
       Send(w.Edit1, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
     },
     0},
    {"Enter pressed in Edit1, released after the focus went to Edit2 and back",
     [](TForm1& w) {
       w.Edit1->setFocus();
       Send(w.Edit1, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
       w.Edit2->setFocus();
       w.Edit1->setFocus();
       Send(w.Edit1, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
     },
     0},
    {"a letter pressed in Edit1, then Enter released there",
     [](TForm1& w) {
       w.Edit1->setFocus();
       Send(w.Edit1, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
       Send(w.Edit1, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
     },
     0},
    {"Enter in Edit8", [](TForm1& w) { Stroke(w.Edit8, Qt::Key_Return); }, 0},
    {"Enter in Edit12", [](TForm1& w) { Stroke(w.Edit12, Qt::Key_Return); }, 0},
    {"a letter in Edit1", [](TForm1& w) { Stroke(w.Edit1, Qt::Key_A); }, 0},
    {"Escape in Edit1", [](TForm1& w) { Stroke(w.Edit1, Qt::Key_Escape); }, 0},
    {"click on start", [](TForm1& w) { QTest::mouseClick(w.Button1, Qt::LeftButton); }, 1},
    {"Space on start", [](TForm1& w) { Stroke(w.Button1, Qt::Key_Space); }, 1},
    {"Enter on start", [](TForm1& w) { Stroke(w.Button1, Qt::Key_Return); }, 1},
    {"keypad Enter on start",
     [](TForm1& w) { Stroke(w.Button1, Qt::Key_Enter, Qt::KeypadModifier); }, 1},
    {"Enter pressed on start, not yet released",
     [](TForm1& w) {
       w.Button1->setFocus();
       Send(w.Button1, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
     },
     1},
    {"Shift+Enter on start", [](TForm1& w) { Stroke(w.Button1, Qt::Key_Return, Qt::ShiftModifier); },
     0},
    {"Ctrl+Enter on start",
     [](TForm1& w) { Stroke(w.Button1, Qt::Key_Return, Qt::ControlModifier); }, 0},
    {"Escape on start", [](TForm1& w) { Stroke(w.Button1, Qt::Key_Escape); }, 0},
    {"Enter held on start: one run per press",
     [](TForm1& w) {
       w.Button1->setFocus();
       Send(w.Button1, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
       for (int repeat = 0; repeat < 3; ++repeat) {
         Send(w.Button1, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, true);
         Send(w.Button1, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, true);
       }
       Send(w.Button1, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
     },
     4},
    {"Enter on clear", [](TForm1& w) { Stroke(w.Button2, Qt::Key_Return); }, 0},
    {"Enter with no control focused",
     [](TForm1& w) {
       QApplication::focusWidget()->clearFocus();
       Send(&w, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
       Send(&w, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
     },
     1},
    {"a letter with no control focused",
     [](TForm1& w) {
       QApplication::focusWidget()->clearFocus();
       Send(&w, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Actions, WindowTriggersTest, ::testing::ValuesIn(Triggers),
                         [](const ::testing::TestParamInfo<Trigger>& info) {
                           return CaseName(info.param.Action);
                         });

TEST(ClearCommandTest, EnterOnFocusedClearEmptiesTheChartAndTheResultFieldsOnly) {
  TForm1 window;
  window.Series1->AddXY(0.1, -0.005);
  for (TEdit* result : window.ResultFields()) {
    result->setText(QStringLiteral("1"));
  }
  window.Edit3->setText(QStringLiteral("12"));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Stroke(window.Button2, Qt::Key_Return);
  EXPECT_EQ(window.Series1->Count(), 0);
  for (TEdit* result : window.ResultFields()) {
    EXPECT_EQ(result->text(), QString()) << result->objectName().toStdString();
  }
  EXPECT_EQ(window.Edit3->text(), QStringLiteral("12"));
}

}  // namespace
}  // namespace ivcurve
