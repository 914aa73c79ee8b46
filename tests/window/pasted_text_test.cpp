// A text pasted or dropped into a field past its limit is refused with its
// start and its length in the error box, and the field keeps its text; one
// at the limit goes in whole.

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/expect_error.h"
#include "window/event_guard.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

// The drop handler called as a drag's end calls it: the event loop delivers a
// drop only during a drag, which offscreen tests cannot start.
struct DroppableEdit : TEdit {
  using TEdit::TEdit;
  using TEdit::dropEvent;
};

class PastedTextTest : public ::testing::Test {
 protected:
  PastedTextTest()
      : outer_(InstallEventErrorHandler([this](const std::exception& error) { errors_.push_back(WindowText(error)); })) {
    edit_.setText(QStringLiteral("10e-3"));
  }
  ~PastedTextTest() override { InstallEventErrorHandler(std::move(outer_)); }

  void PasteByKey(const QString& text) {
    QApplication::clipboard()->setText(text);
    edit_.selectAll();
    QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
  }
  void Drop(const QString& text) {
    QMimeData data;
    data.setText(text);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    edit_.dropEvent(&drop);
  }

  DroppableEdit edit_{QString(), nullptr};
  std::vector<std::string> errors_;
  EventErrorHandler outer_;
};

TEST_F(PastedTextTest, ATextPastTheLimitIsRefusedWithItsStartAndLength) {
  const QString huge(1000000, QLatin1Char('1'));
  const std::string expected = "the pasted text has 1000000 characters, more than the 65536 a field takes: '" +
                               std::string(40, '1') + "…'";
  PasteByKey(huge);
  ASSERT_EQ(errors_.size(), 1u);
  Drop(huge);
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[0], expected);
  EXPECT_EQ(errors_[1], expected);
  EXPECT_EQ(edit_.text(), QStringLiteral("10e-3"));
}

TEST_F(PastedTextTest, ATextAtTheLimitGoesInWhole) {
  const QString longest = QString(MaxPastedTextLength - 1, QLatin1Char('7')) + QLatin1Char('x');
  PasteByKey(longest);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(edit_.text(), longest);
  PasteByKey(QStringLiteral("2.5e-3"));
  EXPECT_EQ(edit_.text(), QStringLiteral("2.5e-3"));
}

TEST(PastedTextTooLongMessage, QuotesTheFirstFortyCharacters) {
  const QString text = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH") + QString(70000, QLatin1Char('z'));
  EXPECT_EQ(PastedTextTooLongMessage(text),
            "the pasted text has 70044 characters, more than the 65536 a field takes: "
            "'0123456789abcdefghijklmnopqrstuvwxyzABCD…'");
}

}  // namespace
}  // namespace ivcurve
