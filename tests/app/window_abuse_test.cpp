// A long seeded sequence of user actions on the window: texts of every kind
// typed into any field, Enter pressed, held and released anywhere, clicks and
// the space bar on both buttons, Tab and Shift+Tab, Escape and other keys, the
// focus taken from every control, and the window resized around its content.
// A model kept from the rules of the triggers alone says what each action
// must do; after every action the window must agree with it: the focus, the
// texts of all twelve fields, the number of points in the chart and every box
// shown. At checkpoints the window must still answer and draw itself, and its
// chart must hold exactly the points of the model's runs, in order.
//
// IVCURVE_ABUSE_SEED=<number> replays another sequence.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "captured_reports.h"
#include "random_field_texts.h"
#include "chart/chart.h"
#include "run/error_message.h"
#include "window/chart_menu.h"
#include "window/main_window.h"
#include "chart/point_series.h"
#include "run/simulation.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

constexpr std::uint64_t DefaultSeed = 8;
constexpr int ActionCount = 5000;
constexpr int CheckpointInterval = 250;  // actions between full checks
constexpr int TrailLength = 15;          // last actions told when the window disagrees
constexpr char Separator = '.';          // the application's tests run with the C locale

// The area the controls cover; a smaller window scrolls.
constexpr int ContentWidth = 641;   // px
constexpr int ContentHeight = 441;  // px
// Sizes the window is given, around the content's.
constexpr int NarrowestWindow = 200;  // px
constexpr int WidestWindow = 1400;    // px
constexpr int LowestWindow = 150;     // px
constexpr int HighestWindow = 1000;   // px

constexpr int MostRepeats = 4;      // auto-repeated presses of a held key
constexpr int PointsPerRun = 1100;  // the sweep's voltages

std::uint64_t AbuseSeed() {
  const char* text = std::getenv("IVCURVE_ABUSE_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : DefaultSeed;
}

// A text as a failure message shows it, tabs made visible.
std::string Quoted(const std::string& text) {
  std::string shown = "'";
  for (char c : text) shown += c == '\t' ? std::string("\\t") : std::string(1, c);
  return shown + "'";
}

std::string NameOf(const QWidget* widget) {
  return widget != nullptr ? widget->objectName().toStdString() : "no control";
}

// What a control does with Enter and the space bar, by the rules of the triggers.
enum class Role { InputField, ResultField, StartButton, ClearButton, NoControl };

// What the window must hold, kept from the rules alone.
struct WindowModel {
  InputTexts Inputs = DefaultInputTexts;
  ResultTexts Results{};
  std::vector<SweepSample> Points;  // every point since the last clear, in the order added
  QWidget* Focus = nullptr;
  QSize Size;
  std::vector<std::string> Boxes;  // every box shown so far
};

// How the model's runs ended, so that the test can tell the sequence did
// exercise every ending.
struct RunTally {
  int Completed = 0;
  int FailedBeforeSweep = 0;
  int FailedInSweep = 0;
  int ClearsOfPoints = 0;
};

enum class Action {
  Type,
  Enter,
  HoldEnter,
  EnterReleaseOnly,
  ClickField,
  ClickStart,
  ClickClear,
  Space,
  Tab,
  BackTab,
  Escape,
  OtherKey,
  ClickPassive,
  Resize,
  LeaveControls,
  ToggleChartOption,
};

struct WeightedAction {
  Action What;
  int Weight;
};

// Typing and Enter most, clear seldom enough that the chart gathers a few runs.
constexpr WeightedAction Actions[] = {
    {Action::Type, 30},         {Action::Enter, 18},
    {Action::HoldEnter, 3},     {Action::EnterReleaseOnly, 2},
    {Action::ClickField, 5},    {Action::ClickStart, 8},
    {Action::ClickClear, 2},    {Action::Space, 4},
    {Action::Tab, 8},           {Action::BackTab, 5},
    {Action::Escape, 3},        {Action::OtherKey, 3},
    {Action::ClickPassive, 2},  {Action::Resize, 4},
    {Action::LeaveControls, 1},  {Action::ToggleChartOption, 2},
};

class WindowAbuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TForm1>();
    Form1 = window_.get();
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    model_.Focus = Window().Edit1;  // the first activation focuses the first field
    model_.Size = Window().size();
    for (QWidget* control : Controls()) places_.push_back(control->geometry());
  }
  void TearDown() override { Form1 = nullptr; }

  TForm1& Window() { return *window_; }
  const RunTally& Tally() const { return tally_; }

  // Does one action drawn from the dice and brings the model along.
  void DoRandomAction(Dice& dice) {
    Remember(Do(dice, DrawAction(dice)));
    QCoreApplication::processEvents();
  }

  // Types the default texts and runs them on a cleared chart.
  void RunDefaultTexts(Dice& dice) {
    for (int field = 0; field < InputFieldCount; ++field) {
      Remember(TypeInto(dice, InputFields()[field], DefaultInputTexts[field]));
    }
    Remember(ClickClear());
    Remember(ClickStart());
    QCoreApplication::processEvents();
  }

  // What the window shows that the model does not; empty when they agree.
  std::string Disagreement() {
    if (QApplication::focusWidget() != model_.Focus) {
      return "focus on " + NameOf(QApplication::focusWidget()) + ", expected on " +
             NameOf(model_.Focus);
    }
    for (int i = 0; i < InputFieldCount; ++i) {
      const std::string shown = InputFields()[i]->text().toStdString();
      if (shown != model_.Inputs[i]) {
        return NameOf(InputFields()[i]) + " holds " + Quoted(shown) + ", typed " +
               Quoted(model_.Inputs[i]);
      }
    }
    for (int i = 0; i < ResultFieldCount; ++i) {
      const std::string shown = ResultFields()[i]->text().toStdString();
      if (shown != model_.Results[i]) {
        return NameOf(ResultFields()[i]) + " holds " + Quoted(shown) + ", expected " +
               Quoted(model_.Results[i]);
      }
    }
    if (Window().Series1->Count() != static_cast<int>(model_.Points.size())) {
      return "the chart holds " + std::to_string(Window().Series1->Count()) + " points, expected " +
             std::to_string(model_.Points.size());
    }
    const std::vector<MessageBoxContent>& boxes = reports_.Boxes();
    if (boxes.size() != model_.Boxes.size()) {
      return std::to_string(boxes.size()) + " boxes shown, expected " +
             std::to_string(model_.Boxes.size());
    }
    for (std::size_t i = checkedBoxes_; i < boxes.size(); ++i) {
      if (boxes[i].Text != model_.Boxes[i]) {
        return "box " + Quoted(boxes[i].Text) + ", expected " + Quoted(model_.Boxes[i]);
      }
    }
    checkedBoxes_ = boxes.size();
    if (Window().size() != model_.Size) return "the window changed its size";
    return {};
  }

  // The slower checks: the window answers and draws itself, keeps its
  // controls in place, scrolls when it is smaller than its content, and its
  // chart holds the model's points in order of voltage, points of equal
  // voltage in the order they were added.
  std::string CheckpointDisagreement() {
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    QCoreApplication::processEvents();
    if (!answered) return "the event loop did not answer";
    if (Window().grab().size() != Window().size()) return "the window could not be drawn";

    const std::vector<QWidget*> controls = Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i]->geometry() != places_[i]) return NameOf(controls[i]) + " moved";
    }
    const auto* scroller = Window().findChild<QScrollArea*>();
    const bool narrow = Window().width() < ContentWidth;
    const bool low = Window().height() < ContentHeight;
    if (narrow && !scroller->horizontalScrollBar()->isVisible()) return "no horizontal scroll bar";
    if (low && !scroller->verticalScrollBar()->isVisible()) return "no vertical scroll bar";
    if (!narrow && !low &&
        (scroller->horizontalScrollBar()->isVisible() ||
         scroller->verticalScrollBar()->isVisible())) {
      return "a scroll bar on a window larger than its content";
    }

    std::vector<SweepSample> expected = model_.Points;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const SweepSample& a, const SweepSample& b) { return a.V < b.V; });
    int index = 0;
    std::string differs;
    Window().Series1->ForEachPoint([&](double x, double y, TColor) {
      const SweepSample& point = expected[index];
      if (x != point.V || y != point.I) differs = "point " + std::to_string(index) + " differs";
      ++index;
      return differs.empty();
    });
    return differs;
  }

  // The last actions, oldest first.
  std::string Trail() const {
    std::string told;
    for (const std::string& action : trail_) told += "\n  " + action;
    return told;
  }

 private:
  std::array<TEdit*, InputFieldCount> InputFields() { return Window().InputFields(); }
  std::array<TEdit*, ResultFieldCount> ResultFields() { return Window().ResultFields(); }
  // The controls that take the focus, in the order Tab visits them.
  std::vector<QWidget*> TabCycle() {
    const auto inputs = InputFields();
    const auto results = ResultFields();
    std::vector<QWidget*> cycle(inputs.begin(), inputs.end());
    cycle.push_back(Window().Button1);
    cycle.insert(cycle.end(), results.begin(), results.end());
    cycle.push_back(Window().Button2);
    return cycle;
  }
  // Every control whose place must not change.
  std::vector<QWidget*> Controls() {
    std::vector<QWidget*> controls = TabCycle();
    for (QWidget* other :
         std::initializer_list<QWidget*>{Window().Panel1, Window().Panel2, Window().Chart1,
                                         Window().Label1, Window().Label10, Window().Label19}) {
      controls.push_back(other);
    }
    return controls;
  }

  Role RoleOf(const QWidget* control) {
    if (control == nullptr) return Role::NoControl;
    if (control == Window().Button1) return Role::StartButton;
    if (control == Window().Button2) return Role::ClearButton;
    const auto inputs = InputFields();
    if (std::find(inputs.begin(), inputs.end(), control) != inputs.end()) return Role::InputField;
    return Role::ResultField;
  }

  Action DrawAction(Dice& dice) {
    int total = 0;
    for (const WeightedAction& action : Actions) total += action.Weight;
    int roll = dice.Below(total);
    for (const WeightedAction& action : Actions) {
      if (roll < action.Weight) return action.What;
      roll -= action.Weight;
    }
    return Action::Type;
  }

  void Remember(const std::string& action) {
    trail_.push_back(action);
    if (trail_.size() > TrailLength) trail_.pop_front();
  }

  // --- The model's commands -------------------------------------------------

  // One run on the texts the model holds: the sweep's points join the chart,
  // the figures replace the result texts when the run completes, and an error
  // and every overflow report become boxes.
  void ExpectRun() {
    const std::size_t pointsBefore = model_.Points.size();
    CapturedReports overflowReports;  // the model's own, apart from the window's
    std::string error;
    try {
      const CellParameters params = ParseCellParameters(model_.Inputs, Separator);
      const RunOutcome outcome = SimulateCell(
          params, [this](const SweepSample& sample) { model_.Points.push_back(sample); });
      model_.Results = FormatShownFigures(outcome.Figures, Separator);
      ++tally_.Completed;
    } catch (const std::exception& failure) {
      error = ShownErrorText(failure, {MessageLanguage::Japanese, Separator});
      ++(model_.Points.size() > pointsBefore ? tally_.FailedInSweep : tally_.FailedBeforeSweep);
    }
    for (const MessageBoxContent& box : overflowReports.Boxes()) model_.Boxes.push_back(box.Text);
    if (!error.empty()) model_.Boxes.push_back(error);
  }

  void ExpectClear() {
    if (!model_.Points.empty()) ++tally_.ClearsOfPoints;
    model_.Points.clear();
    model_.Results = {};
  }

  // What a press of Enter does where the focus is: a focused button is
  // clicked unless Shift, Ctrl or Alt is held; the window itself runs.
  void ExpectEnterPress(Qt::KeyboardModifiers modifiers) {
    constexpr Qt::KeyboardModifiers blocking =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    const bool plain = (modifiers & blocking) == 0;
    switch (RoleOf(model_.Focus)) {
      case Role::StartButton:
        if (plain) ExpectRun();
        break;
      case Role::ClearButton:
        if (plain) ExpectClear();
        break;
      case Role::NoControl:
        ExpectRun();
        break;
      case Role::InputField:
      case Role::ResultField:
        break;
    }
  }

  // A release of Enter whose press went to the same input field runs, whatever
  // the modifiers.
  void ExpectEnterRelease() {
    if (RoleOf(model_.Focus) == Role::InputField) ExpectRun();
  }

  // --- Sending what the user does -------------------------------------------

  // Keys go to the focused control, or to the window when none has the focus.
  QWidget* KeyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus : window_.get();
  }

  void SendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false,
               const QString& text = {}) {
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(KeyTarget(), &event);
  }

  static Qt::KeyboardModifiers DrawModifiers(Dice& dice) {
    constexpr Qt::KeyboardModifiers Held[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                              Qt::AltModifier,
                                              Qt::ShiftModifier | Qt::ControlModifier};
    return dice.Chance(70) ? Qt::NoModifier : dice.Pick(Held);
  }

  // The main Enter key or the one on the keypad.
  static int DrawEnterKey(Dice& dice, Qt::KeyboardModifiers& modifiers) {
    if (dice.Chance(80)) return Qt::Key_Return;
    modifiers |= Qt::KeypadModifier;
    return Qt::Key_Enter;
  }

  static std::string Describe(const char* what, Qt::KeyboardModifiers modifiers,
                              const QWidget* where) {
    std::string told = what;
    if (modifiers & Qt::ShiftModifier) told = "Shift+" + told;
    if (modifiers & Qt::ControlModifier) told = "Ctrl+" + told;
    if (modifiers & Qt::AltModifier) told = "Alt+" + told;
    if (modifiers & Qt::KeypadModifier) told = "keypad " + told;
    return told + " on " + NameOf(where);
  }

  // Typed as a user types: ASCII characters key by key, anything else (a tab,
  // Japanese) committed by the input method.
  void TypeText(TEdit* field, const std::string& text) {
    const QString typed = QString::fromStdString(text);
    QString committed;
    auto commit = [&] {
      if (committed.isEmpty()) return;
      QInputMethodEvent event;
      event.setCommitString(committed);
      QApplication::sendEvent(field, &event);
      committed.clear();
    };
    for (QChar c : typed) {
      if (c.unicode() > ' ' - 1 && c.unicode() < 0x7F) {
        commit();
        QTest::keyClick(field, static_cast<char>(c.unicode()));
      } else {
        committed += c;
      }
    }
    commit();
  }

  std::string TypeInto(Dice& dice, TEdit* field, const std::string& text) {
    if (model_.Focus != field || dice.Chance(50)) QTest::mouseClick(field, Qt::LeftButton);
    model_.Focus = field;
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.empty()) QTest::keyClick(field, dice.Chance(50) ? Qt::Key_Backspace : Qt::Key_Delete);
    TypeText(field, text);
    const auto inputs = InputFields();
    const auto input = std::find(inputs.begin(), inputs.end(), field);
    if (input != inputs.end()) {
      model_.Inputs[input - inputs.begin()] = text;
    } else {
      const auto results = ResultFields();
      model_.Results[std::find(results.begin(), results.end(), field) - results.begin()] = text;
    }
    return "type " + Quoted(text) + " into " + NameOf(field);
  }

  std::string Type(Dice& dice) {
    if (dice.Chance(75)) {
      const int field = dice.Below(InputFieldCount);
      return TypeInto(dice, InputFields()[field], TypedInputText(dice, field));
    }
    return TypeInto(dice, ResultFields()[dice.Below(ResultFieldCount)], TypedAnyText(dice));
  }

  std::string Enter(Dice& dice) {
    Qt::KeyboardModifiers modifiers = DrawModifiers(dice);
    const int key = DrawEnterKey(dice, modifiers);
    const std::string told = Describe("Enter", modifiers, model_.Focus);
    ExpectEnterPress(modifiers);
    SendKey(QEvent::KeyPress, key, modifiers);
    ExpectEnterRelease();
    SendKey(QEvent::KeyRelease, key, modifiers);
    return told;
  }

  // Held down: the keyboard repeats the press, each repeat after a repeated
  // release, and the key is let go once at the end.
  std::string HoldEnter(Dice& dice) {
    Qt::KeyboardModifiers modifiers = DrawModifiers(dice);
    const int key = DrawEnterKey(dice, modifiers);
    const int repeats = 1 + dice.Below(MostRepeats);
    const std::string told = Describe("Enter", modifiers, model_.Focus) + " held for " +
                             std::to_string(repeats) + " repeats";
    ExpectEnterPress(modifiers);
    SendKey(QEvent::KeyPress, key, modifiers);
    for (int i = 0; i < repeats; ++i) {
      SendKey(QEvent::KeyRelease, key, modifiers, true);
      ExpectEnterPress(modifiers);
      SendKey(QEvent::KeyPress, key, modifiers, true);
    }
    ExpectEnterRelease();
    SendKey(QEvent::KeyRelease, key, modifiers);
    return told;
  }

  // The press went elsewhere, for instance to a file dialog that closed on it:
  // the release starts nothing.
  std::string EnterReleaseOnly(Dice& dice) {
    const Qt::KeyboardModifiers modifiers = DrawModifiers(dice);
    const std::string told = Describe("release of Enter", modifiers, model_.Focus);
    SendKey(QEvent::KeyRelease, Qt::Key_Return, modifiers);
    return told;
  }

  std::string ClickField(Dice& dice) {
    const std::vector<QWidget*> cycle = TabCycle();
    std::vector<QWidget*> fields;
    std::copy_if(cycle.begin(), cycle.end(), std::back_inserter(fields),
                 [this](QWidget* control) { return qobject_cast<TEdit*>(control) != nullptr; });
    QWidget* field = fields[dice.Below(static_cast<int>(fields.size()))];
    QTest::mouseClick(field, Qt::LeftButton);
    model_.Focus = field;
    return "click into " + NameOf(field);
  }

  std::string ClickStart() {
    model_.Focus = Window().Button1;  // the press moves the focus, the release clicks
    ExpectRun();
    QTest::mouseClick(Window().Button1, Qt::LeftButton);
    return "click on start";
  }

  std::string ClickClear() {
    model_.Focus = Window().Button2;
    ExpectClear();
    QTest::mouseClick(Window().Button2, Qt::LeftButton);
    return "click on clear";
  }

  // The space bar clicks a focused button; in a field it would type.
  std::string Space(Dice& dice) {
    const Role role = RoleOf(model_.Focus);
    if (role != Role::StartButton && role != Role::ClearButton) return ClickField(dice);
    const std::string told = Describe("Space", Qt::NoModifier, model_.Focus);
    SendKey(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false, QStringLiteral(" "));
    if (role == Role::StartButton)
      ExpectRun();
    else
      ExpectClear();
    SendKey(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, false, QStringLiteral(" "));
    return told;
  }

  // Tab and Shift+Tab go round the controls that take the focus; the release
  // reaches the control that has it then.
  std::string MoveFocus(Dice& dice, bool forward) {
    if (model_.Focus == nullptr) return ClickField(dice);
    const std::vector<QWidget*> cycle = TabCycle();
    const int count = static_cast<int>(cycle.size());
    const int at =
        static_cast<int>(std::find(cycle.begin(), cycle.end(), model_.Focus) - cycle.begin());
    const std::string told =
        std::string(forward ? "Tab" : "Shift+Tab") + " on " + NameOf(model_.Focus);
    const int key = forward ? Qt::Key_Tab : Qt::Key_Backtab;
    const Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
    model_.Focus = cycle[(at + (forward ? 1 : count - 1)) % count];
    SendKey(QEvent::KeyPress, key, modifiers);
    SendKey(QEvent::KeyRelease, key, modifiers);
    return told;
  }

  std::string Escape() {
    const std::string told = Describe("Escape", Qt::NoModifier, model_.Focus);
    SendKey(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    SendKey(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    return told;
  }

  // Keys that start nothing and keep the texts: in a field they move the
  // cursor, elsewhere they have no use.
  std::string OtherKey(Dice& dice) {
    struct Key {
      int Code;
      const char* Text;
      const char* Name;
    };
    constexpr Key InField[] = {{Qt::Key_Left, "", "Left"}, {Qt::Key_Right, "", "Right"},
                               {Qt::Key_Home, "", "Home"}, {Qt::Key_End, "", "End"},
                               {Qt::Key_Up, "", "Up"},     {Qt::Key_Down, "", "Down"},
                               {Qt::Key_F2, "", "F2"}};
    constexpr Key Elsewhere[] = {
        {Qt::Key_F2, "", "F2"}, {Qt::Key_A, "a", "A"}, {Qt::Key_5, "5", "5"}};
    const Role role = RoleOf(model_.Focus);
    const bool inField = role == Role::InputField || role == Role::ResultField;
    const Key& key = inField ? dice.Pick(InField) : dice.Pick(Elsewhere);
    const std::string told = Describe(key.Name, Qt::NoModifier, model_.Focus);
    SendKey(QEvent::KeyPress, key.Code, Qt::NoModifier, false, QString::fromLatin1(key.Text));
    SendKey(QEvent::KeyRelease, key.Code, Qt::NoModifier, false, QString::fromLatin1(key.Text));
    return told;
  }

  // A click where nothing takes the focus: the chart, a panel, a label.
  std::string ClickPassive(Dice& dice) {
    QWidget* const places[] = {Window().Chart1, Window().Panel1, Window().Panel2, Window().Label3,
                               Window().Label19};
    QWidget* place = dice.Pick(places);
    QTest::mouseClick(place, Qt::LeftButton);
    return "click on " + NameOf(place);
  }

  std::string Resize(Dice& dice) {
    const QSize size(NarrowestWindow + dice.Below(WidestWindow - NarrowestWindow),
                     LowestWindow + dice.Below(HighestWindow - LowestWindow));
    Window().resize(size);
    model_.Size = size;
    return "resize to " + std::to_string(size.width()) + "x" + std::to_string(size.height());
  }

  // The window keeps the focus for itself, none of its controls.
  std::string LeaveControls() {
    if (model_.Focus != nullptr) model_.Focus->clearFocus();
    model_.Focus = nullptr;
    return "focus taken from every control";
  }

  // A check mark of the chart's menu: the chart draws more or less, and
  // nothing the model follows changes.
  std::string ToggleChartOption(Dice& dice) {
    TChartMenu* menu = Window().Chart1->findChild<TChartMenu*>();
    const int option = dice.Below(static_cast<int>(ChartOptionItems.size()));
    menu->OptionActions[static_cast<std::size_t>(option)]->trigger();
    return std::string("toggle \"") + ChartOptionItems[static_cast<std::size_t>(option)].Text +
           "\"";
  }

  std::string Do(Dice& dice, Action action) {
    switch (action) {
      case Action::Type:
        return Type(dice);
      case Action::Enter:
        return Enter(dice);
      case Action::HoldEnter:
        return HoldEnter(dice);
      case Action::EnterReleaseOnly:
        return EnterReleaseOnly(dice);
      case Action::ClickField:
        return ClickField(dice);
      case Action::ClickStart:
        return ClickStart();
      case Action::ClickClear:
        return ClickClear();
      case Action::Space:
        return Space(dice);
      case Action::Tab:
        return MoveFocus(dice, true);
      case Action::BackTab:
        return MoveFocus(dice, false);
      case Action::Escape:
        return Escape();
      case Action::OtherKey:
        return OtherKey(dice);
      case Action::ClickPassive:
        return ClickPassive(dice);
      case Action::Resize:
        return Resize(dice);
      case Action::LeaveControls:
        return LeaveControls();
      case Action::ToggleChartOption:
        return ToggleChartOption(dice);
    }
    return {};
  }

  CapturedReports reports_;
  std::unique_ptr<TForm1> window_;
  WindowModel model_;
  RunTally tally_;
  std::vector<QRect> places_;
  std::deque<std::string> trail_;
  std::size_t checkedBoxes_ = 0;
};

TEST_F(WindowAbuseTest, ThousandsOfRandomActionsLeaveTheWindowAsTheRulesSay) {
  const std::uint64_t seed = AbuseSeed();
  Dice dice(seed);
  auto where = [&](int action) {
    return "seed " + std::to_string(seed) + ", action " + std::to_string(action) +
           "; last actions:" + Trail();
  };
  ASSERT_EQ(Disagreement(), "") << where(0);
  for (int action = 1; action <= ActionCount; ++action) {
    DoRandomAction(dice);
    ASSERT_EQ(Disagreement(), "") << where(action);
    if (action % CheckpointInterval == 0) {
      ASSERT_EQ(CheckpointDisagreement(), "") << where(action);
    }
  }

  RunDefaultTexts(dice);
  ASSERT_EQ(Disagreement(), "") << where(ActionCount + 1);
  ASSERT_EQ(CheckpointDisagreement(), "") << where(ActionCount + 1);
  // After all that, a run with the default texts still completes.
  EXPECT_EQ(Window().Series1->Count(), PointsPerRun);
  EXPECT_FALSE(Window().Edit8->text().isEmpty());

  // The sequence reached every ending of a run, and clears of a full chart.
  EXPECT_GT(Tally().Completed, 0);
  EXPECT_GT(Tally().FailedBeforeSweep, 0);
  EXPECT_GT(Tally().FailedInSweep, 0);
  EXPECT_GT(Tally().ClearsOfPoints, 0);
}

}  // namespace
}  // namespace ivcurve
