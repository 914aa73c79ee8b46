/*
 * Checks the window's controls in two ways: by grabbing a widget into an image and reading its
 * pixels, and by sending it key events and counting the signals it emits. The controls are created
 * without a parent and never shown; grab() paints them anyway and sendEvent() delivers before it
 * returns, so the results are ready on the next line. Colours are compared through RGB_MASK, which
 * leaves the alpha byte out, so only red, green and blue count.
 */
#include "window/window_controls.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace ivcurve {
namespace {

constexpr QRgb PanelTextColour = clWindowText;

// The box around every pixel of the given colour; empty when there is none.
QRect PixelsOf(const QImage& image, QRgb colour) {
  // A default QRect is null, and uniting a null rectangle with another gives the other, so the
  // first match sets the box and later ones widen it.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & RGB_MASK) == (colour & RGB_MASK)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(PanelTest, DrawsItsCaptionCentredInsideARaisedBevel) {
  TPanel panel(QStringLiteral("Panel1"), nullptr);
  // In a 201 by 249 panel the last column is 200 and the last row 248, and the exact centre is the
  // pixel (100, 124).
  panel.resize(201, 249);
  const QImage image = panel.grab().toImage();

  EXPECT_EQ(image.pixel(0, 0) & RGB_MASK, clBtnHighlight & RGB_MASK);
  EXPECT_EQ(image.pixel(0, 200) & RGB_MASK, clBtnHighlight & RGB_MASK);
  EXPECT_EQ(image.pixel(100, 0) & RGB_MASK, clBtnHighlight & RGB_MASK);
  EXPECT_EQ(image.pixel(200, 100) & RGB_MASK, clBtnShadow & RGB_MASK);
  EXPECT_EQ(image.pixel(100, 248) & RGB_MASK, clBtnShadow & RGB_MASK);
  EXPECT_EQ(image.pixel(1, 1) & RGB_MASK, clInfoBk & RGB_MASK);  // one pixel wide
  EXPECT_EQ(image.pixel(10, 10) & RGB_MASK, clInfoBk & RGB_MASK);

  // The copy leaves out the one-pixel bevel, whose colours could match the text's, and
  // translated(1, 1) moves the box back to panel coordinates.
  const QRect text = PixelsOf(image.copy(1, 1, 199, 247), PanelTextColour).translated(1, 1);
  ASSERT_FALSE(text.isEmpty());
  EXPECT_NEAR(text.center().x(), 100, 2);
  EXPECT_NEAR(text.center().y(), 124, 3);
}

TEST(PanelTest, WithoutCaptionDrawsNoText) {
  TPanel panel(QString(), nullptr);
  panel.resize(201, 161);
  EXPECT_TRUE(PixelsOf(panel.grab().toImage(), PanelTextColour).isEmpty());
}

TEST(LabelTest, IsOpaqueInThePanelColourAroundItsText) {
  TLabel label(QStringLiteral("Rsh"), nullptr);
  label.resize(label.sizeHint());
  const QImage image = label.grab().toImage();
  // The bottom right corner lies clear of the glyphs, so it shows the label's own background.
  EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1) & RGB_MASK, clInfoBk & RGB_MASK);
  EXPECT_FALSE(PixelsOf(image, clWindowText).isEmpty());
}

TEST(EditTest, IsWhiteInsideASunkenTwoPixelBorder) {
  TEdit edit(QString(), nullptr);
  edit.resize(75, 20);
  const QImage image = edit.grab().toImage();
  struct Pixel {
    QPoint Where;
    QRgb Colour;
  };
  // In a 75 by 20 field the last pixel is (74, 19). The outer ring is shadow at the top left and
  // highlight at the bottom right; the inner ring lies one pixel further in.
  const Pixel expected[] = {
      {{0, 0}, clBtnShadow},      {{1, 1}, cl3DDkShadow},  {{74, 19}, clBtnHighlight},
      {{73, 18}, cl3DLight},      {{37, 10}, clWindow},    {{0, 10}, clBtnShadow},
      {{74, 10}, clBtnHighlight},
  };
  for (const Pixel& pixel : expected) {
    SCOPED_TRACE(testing::Message() << pixel.Where.x() << "," << pixel.Where.y());
    EXPECT_EQ(image.pixel(pixel.Where) & RGB_MASK, pixel.Colour & RGB_MASK);
  }
}

TEST(EditTest, ReportsEachReleaseOnceAndNoRepeats) {
  TEdit edit(QString(), nullptr);
  QSignalSpy keyUps(&edit, &TEdit::KeyUp);
  QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(),
                            /*autorep=*/true);
  QApplication::sendEvent(&edit, &repeatedRelease);
  EXPECT_EQ(keyUps.count(), 0);

  QKeyEvent press(QEvent::KeyPress, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
  QApplication::sendEvent(&edit, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
  QApplication::sendEvent(&edit, &release);
  ASSERT_EQ(keyUps.count(), 1);
  EXPECT_EQ(keyUps.at(0).at(0).toInt(), int(Qt::Key_Enter));
  // A second release without a press of its own came from a press elsewhere.
  QApplication::sendEvent(&edit, &release);
  EXPECT_EQ(keyUps.count(), 1);
}

// A field shows a text whole exactly when, scrolled to the text's end, it looks
// as it does from the start: at every width across the text's advance, so the
// edge where the field begins to scroll is met to the pixel.
TEST(EditTest, ShowsWholeWhatItShowsWithoutScrolling) {
  const QString texts[] = {QStringLiteral("1.23456789012345E-12"), QStringLiteral("-0,0100063"),
                           QStringLiteral("7540.914361")};
  for (const QString& text : texts) {
    for (int width = 20; width <= 140; ++width) {
      SCOPED_TRACE(text.toStdString() + " in " + std::to_string(width) + " px");
      // A new field for each width, so no scroll position carries over from the last one.
      TEdit edit(text, nullptr);
      edit.resize(width, 20);
      const QImage fromStart = edit.grab().toImage();
      // false moves the cursor without selecting; a selection would change the picture by itself.
      edit.end(false);
      EXPECT_EQ(edit.ShowsWhole(text), edit.grab().toImage() == fromStart);
    }
  }
}

// Enter on a focused button clicks it on the press, without Shift, Ctrl or Alt.
TEST(ButtonTest, EnterPressClicksOnlyWithoutShiftCtrlAlt) {
  struct Case {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    bool AutoRepeat;
    int Clicks;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, false, 1},
      {Qt::Key_Return, Qt::NoModifier, true, 1},  // each repeat of a held key clicks again
      {Qt::Key_Enter, Qt::KeypadModifier, false, 1},
      {Qt::Key_Return, Qt::ShiftModifier, false, 0},
      {Qt::Key_Return, Qt::ControlModifier, false, 0},
      {Qt::Key_Return, Qt::AltModifier, false, 0},
      {Qt::Key_Escape, Qt::NoModifier, false, 0},
      {Qt::Key_A, Qt::NoModifier, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Key << " " << c.Modifiers << " " << c.AutoRepeat);
    TButton button(QStringLiteral("start"), nullptr);
    QSignalSpy clicks(&button, &QPushButton::clicked);
    QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers, QString(), c.AutoRepeat);
    QApplication::sendEvent(&button, &press);
    // The release is sent as well, so a second click on it would show up in the count.
    QKeyEvent release(QEvent::KeyRelease, c.Key, c.Modifiers, QString(), c.AutoRepeat);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(clicks.count(), c.Clicks);
  }
}

TEST(ButtonTest, SpaceClicksAsOnAnyPushButton) {
  TButton button(QStringLiteral("clear"), nullptr);
  QSignalSpy clicks(&button, &QPushButton::clicked);
  // A push button clicks on the release of Space, so the test sends both press and release.
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace ivcurve
