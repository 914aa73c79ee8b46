// What leads a new user to the chart's additions: the hint in the chart's
// corner until the menu is first opened, the keys (Shift+F10 and the Menu
// key for the menu, Ctrl+S for the chart's picture, F1 for the manual's
// page), and the fields' tooltips.

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "chart_menu_fixture.h"
#include "core/catalogue.h"
#include "window/help_window.h"
#include "window/user_settings.h"

namespace ivcurve {
namespace {

// Shortcuts are matched against the active window, so the window is shown, waited for and
// activated before a test sends keys. Edit3 gets the focus so that the keys are tried while a text
// field holds it, as when the user is typing.
class FindableTest : public ChartMenuTest {
 protected:
  void SetUp() override {
    ChartMenuTest::SetUp();
    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    Window().activateWindow();
    Window().Edit3->setFocus();
  }
  // A failed ASSERT leaves a test before it closes the menu; an open popup would take the keys and
  // clicks of whatever runs next.
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
};

// Null both when no popup is open and when the open one is not a QMenu.
QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

TEST_F(FindableTest, TheHintStaysUntilTheMenuIsFirstOpenedAndThenForGood) {
  // The flag lives in the settings, not in a window, so an earlier test may have set it. It is
  // removed before the new window is built.
  UserSettings().remove(QStringLiteral("chart/menuUsed"));
  auto fresh = std::make_unique<TForm1>();
  EXPECT_EQ(fresh->Chart1->CornerHint(), QStringLiteral("right-click for more"));
  const QImage withHint = fresh->Chart1->grab().toImage();
  fresh->ChartMenu->OpenMenuAction->trigger();
  ASSERT_NE(OpenPopup(), nullptr);
  OpenPopup()->close();
  EXPECT_TRUE(fresh->Chart1->CornerHint().isEmpty());
  EXPECT_NE(fresh->Chart1->grab().toImage(), withHint);
  // A second window, built after the first menu was opened, learns of it only through the
  // settings.
  EXPECT_TRUE(std::make_unique<TForm1>()->Chart1->CornerHint().isEmpty());
}

// Ctrl+S before the menu was ever opened saves the chart without the hint.
TEST_F(FindableTest, TheSavedChartHoldsNoHint) {
  UserSettings().remove(QStringLiteral("chart/menuUsed"));
  auto fresh = std::make_unique<TForm1>();
  ASSERT_FALSE(fresh->Chart1->CornerHint().isEmpty());
  Answer(PathOf("chart.png"));
  fresh->ChartMenu->SaveChartAsPngAction->trigger();
  EXPECT_TRUE(fresh->Chart1->CornerHint().isEmpty());
  const QImage saved(QString::fromStdString(PathOf("chart.png")));
  // QImage's comparison also counts the pixel format, which a PNG read back need not share with a
  // grab, so both are converted. The hint is gone by now, so equality means that the file lacks it
  // too.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            fresh->Chart1->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(FindableTest, KeysOpenTheMenuSaveTheChartAndOpenTheManual) {
  const struct {
    const char* Name;
    QKeySequence Keys;
  } menuKeys[] = {{"Shift+F10", QKeySequence(Qt::SHIFT | Qt::Key_F10)}, {"Menu", QKeySequence(Qt::Key_Menu)}};
  for (const auto& k : menuKeys) {
    SCOPED_TRACE(k.Name);
    QTest::keySequence(&Window(), k.Keys);
    ASSERT_NE(OpenPopup(), nullptr);
    EXPECT_EQ(OpenPopup(), Menu().Menu());
    // Closed in each round, or the next key would go to the open menu.
    OpenPopup()->close();
  }

  AddPoints({{0.1, -0.004}});
  Answer(PathOf("chart.png"));
  QTest::keySequence(&Window(), QKeySequence::Save);
  // One question in all: the menu keys before it asked for no file.
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0].DefaultSuffix, QStringLiteral("png"));
  EXPECT_FALSE(QImage(QString::fromStdString(PathOf("chart.png"))).isNull());

  QTest::keyClick(&Window(), Qt::Key_F1);
  auto* help = Window().findChild<QTextBrowser*>(QStringLiteral("WindowHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  const QString page = help->toPlainText();
  // The page as built in, with every item of the menu.
  for (QAction* action : Menu().Menu()->actions()) {
    if (action->isSeparator()) continue;
    QString item = action->text();
    // The page may name an item with or without its ellipsis: "Open measured curve…" is sought as
    // "Open measured curve".
    item.remove(QStringLiteral("…"));
    EXPECT_TRUE(page.contains(item)) << item.toStdString();
  }
  help->close();
}

TEST_F(FindableTest, EveryFieldTellsItsMeaningAndUnit) {
  // Fields and rows are paired by index, so both must keep the same order.
  for (std::size_t i = 0; i < InputFieldCount; ++i) {
    const CellField& field = CellFieldRows[i];
    const QString tip = Window().InputFields()[i]->toolTip();
    SCOPED_TRACE(tip.toStdString());
    EXPECT_TRUE(tip.startsWith(QString::fromUtf8(field.Name.data(), field.Name.size()) + QStringLiteral(": ")));
    EXPECT_TRUE(tip.contains(QString::fromUtf8(field.Meaning.data(), field.Meaning.size())));
    if (!field.Unit.empty()) EXPECT_TRUE(tip.contains(QString::fromUtf8(field.Unit.data(), field.Unit.size())));
  }
  // One entry for each result field, in the fields' order; the loop below indexes it up to
  // ResultFieldCount, so a new field needs its entry here.
  const char* definitions[] = {"-I·V", "Pmax / (Isc·Voc)", "100 mW/cm²", "I = 0", "V = 0"};
  for (std::size_t i = 0; i < ResultFieldCount; ++i) {
    const QString tip = Window().ResultFields()[i]->toolTip();
    SCOPED_TRACE(tip.toStdString());
    EXPECT_TRUE(tip.startsWith(QString::fromUtf8(SweepFigureRows[i].Name.data(), SweepFigureRows[i].Name.size())));
    EXPECT_TRUE(tip.contains(QString::fromUtf8(definitions[i])));
  }
}

}  // namespace
}  // namespace ivcurve
