#include "window/main_window.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "core/errors.h"
#include "core/exact_curve.h"
#include "run/simulation.h"
#include "support/default_cell.h"
#include "support/expect_error.h"
#include "support/ocr_reader.h"
#include "window/window_controls.h"

namespace ivcurve {
namespace {

constexpr QRgb ChartColour = qRgb(128, 128, 192);

// One row of the window's description. Parent "Form1" means the window's
// client area. A label takes the size of its caption: its Width and Height are
// those the description gives for the designed font, the room its caption has.
struct ControlRow {
  const char* Name;
  const char* Parent;
  int Left;
  int Top;
  int Width;
  int Height;
  const char* Text;
};

const ControlRow Controls[] = {
    {"Panel1", "Form1", 8, 8, 201, 249, nullptr},
    {"Label1", "Panel1", 16, 16, 7, 12, "S"},
    {"Label2", "Panel1", 16, 48, 19, 12, "Jph"},
    {"Label3", "Panel1", 16, 80, 14, 12, "Rs"},
    {"Label4", "Panel1", 16, 112, 20, 12, "Rsh"},
    {"Label5", "Panel1", 16, 144, 6, 12, "n"},
    {"Label6", "Panel1", 16, 176, 7, 12, "T"},
    {"Label7", "Panel1", 16, 208, 13, 12, "Jo"},
    {"Label12", "Panel1", 144, 24, 26, 12, "cm^2"},
    {"Label13", "Panel1", 144, 56, 40, 12, "A/cm^2"},
    {"Label14", "Panel1", 144, 88, 23, 12, "Ohm"},
    {"Label15", "Panel1", 144, 120, 23, 12, "Ohm"},
    {"Label16", "Panel1", 144, 184, 7, 12, "K"},
    {"Label17", "Panel1", 144, 216, 40, 12, "A/cm^2"},
    {"Edit1", "Panel1", 64, 16, 75, 20, "0.5"},
    {"Edit2", "Panel1", 64, 48, 75, 20, "10e-3"},
    {"Edit3", "Panel1", 64, 80, 75, 20, "10"},
    {"Edit4", "Panel1", 64, 112, 75, 20, "50e3"},
    {"Edit5", "Panel1", 64, 144, 75, 20, "1.5"},
    {"Edit6", "Panel1", 64, 176, 75, 20, "300"},
    {"Edit7", "Panel1", 64, 208, 75, 20, "10e-13"},
    {"Button1", "Form1", 24, 248, 75, 25, "start"},
    {"Chart1", "Form1", 232, 24, 409, 401, nullptr},
    {"Panel2", "Form1", 8, 280, 201, 161, nullptr},
    {"Label8", "Panel2", 8, 24, 28, 12, "Pmax"},
    {"Label9", "Panel2", 8, 48, 16, 12, "F.F"},
    {"Label10", "Panel2", 8, 72, 12, 12, "η"},
    {"Label18", "Panel2", 176, 24, 9, 12, "W"},
    {"Label19", "Panel2", 176, 80, 12, 12, "％"},
    {"Label11", "Panel2", 8, 96, 20, 12, "Roc"},
    {"Label20", "Panel2", 8, 120, 20, 12, "Rsc"},
    {"Label21", "Panel2", 176, 104, 23, 12, "Ohm"},
    {"Label22", "Panel2", 176, 128, 23, 12, "Ohm"},
    {"Edit8", "Panel2", 48, 16, 121, 20, ""},
    {"Edit9", "Panel2", 48, 48, 121, 20, ""},
    {"Edit10", "Panel2", 48, 72, 121, 20, ""},
    {"Edit11", "Panel2", 48, 96, 121, 20, ""},
    {"Edit12", "Panel2", 48, 120, 121, 20, ""},
    {"Button2", "Form1", 112, 248, 75, 25, "clear"},
};

bool IsLabel(const ControlRow& row) {
  return QLatin1String(row.Name).startsWith(QLatin1String("Label"));
}

QString TextOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return QString();
}

QRgb Rgb(QRgb colour) { return colour & RGB_MASK; }

// The smallest rectangle holding every pixel of area that isInk; empty if none.
template <typename IsInk>
QRect InkWithin(const QImage& image, const QRect& area, IsInk isInk) {
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (isInk(image.pixel(x, y))) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// The smallest rectangle holding every pixel in which two images of one size differ.
QRect ChangedBetween(const QImage& before, const QImage& after) {
  QRect changed;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    }
  }
  return changed;
}

std::string Corners(const QRect& r) {
  return std::to_string(r.left()) + "," + std::to_string(r.top()) + " to " + std::to_string(r.right()) + "," +
         std::to_string(r.bottom());
}

constexpr int EditBorderWidth = 2;      // px, the sunken border around a field's text
constexpr int LongestWholeFigure = 19;  // characters, such as "0.00345497338793009"

// Inputs of a run whose figures are among the longest that runs produce, of 20
// and 21 characters: "4.75925352087743E-16" and "-0.000157777777777882" (Roc).
const InputTexts LongFigureInputs = {
    "7.77777777777777e-1", "7.77777777777777e1", "1.5e-4", "7.77777777777777e-6", "1.018", "379.74",
    "7.77777777777777e-16"};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm1>();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  TForm1& Form() { return *form_; }
  QWidget* Control(const char* name) { return Form().findChild<QWidget*>(QString::fromLatin1(name)); }
  QScrollArea* Scroller() { return Form().findChild<QScrollArea*>(); }

  // The client size at which the window lays out and repaints.
  void ResizeClient(int width, int height) {
    Form().resize(width, height);
    QApplication::processEvents();
  }

 private:
  std::unique_ptr<TForm1> form_;
};

TEST_F(MainWindowTest, OpensAtItsDesignedPlaceWithItsCaption) {
  EXPECT_EQ(Form().windowTitle(), QStringLiteral("I-V"));
  EXPECT_EQ(Form().pos(), QPoint(225, 171));
  // 705 x 478 outside, less a 4-pixel frame on each side and a 19-pixel caption bar.
  EXPECT_EQ(Form().size(), QSize(697, 451));
}

// Where each control shows on the screen: the pixels that change when it is
// hidden. A field, a button, a panel and the chart fill their rectangle to its
// edges; a label's caption lies within the width its row gives it, below its
// top and above the line's height in the window's font (a descender may reach
// below the row's height of the designed font). No control has the focus,
// whose move would change other pixels.
TEST_F(MainWindowTest, EveryControlShowsAtItsPlaceWithItsText) {
  const auto rectangleOf = [](const ControlRow& row) {
    QRect rectangle(row.Left, row.Top, row.Width, row.Height);
    for (const ControlRow& parent : Controls) {
      if (QLatin1String(parent.Name) == QLatin1String(row.Parent)) rectangle.translate(parent.Left, parent.Top);
    }
    return rectangle;
  };
  for (const ControlRow& row : Controls) {
    SCOPED_TRACE(row.Name);
    QWidget* control = Control(row.Name);
    ASSERT_NE(control, nullptr);
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    const QImage shown = Form().grab().toImage();
    control->hide();
    const QImage hidden = Form().grab().toImage();
    control->show();
    const QRect changed = ChangedBetween(shown, hidden);
    const QRect expected = rectangleOf(row);
    if (IsLabel(row)) {
      const QRect room(expected.topLeft(), QSize(row.Width, QFontMetrics(control->font()).height()));
      EXPECT_FALSE(changed.isEmpty());
      EXPECT_TRUE(room.contains(changed)) << "ink " << Corners(changed) << ", room " << Corners(room);
    } else {
      EXPECT_EQ(changed, expected) << "drawn " << Corners(changed) << ", designed " << Corners(expected);
    }
    if (row.Text) {
      EXPECT_EQ(TextOf(control), QString::fromUtf8(row.Text));
    }
  }
  EXPECT_EQ(Form().Series1, &Form().Chart1->Series(0));
  EXPECT_EQ(Form().Series1->Count(), 0);
}

TEST_F(MainWindowTest, EveryControlUsesTheProportionalGothicFace12PixelsHigh) {
  std::vector<QWidget*> widgets = {&Form()};
  for (const ControlRow& row : Controls) {
    if (QLatin1String(row.Name) != QLatin1String("Chart1")) widgets.push_back(Control(row.Name));
  }
  for (QWidget* widget : widgets) {
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_EQ(widget->font().pixelSize(), 12);
    const QFontInfo shown(widget->font());
    EXPECT_EQ(shown.family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(shown.pixelSize(), 12);
  }
}

// What the user reads after a run. Each result field shows its figure from the
// first character, as a desktop edit box does, so that a figure too long for
// the field still shows its sign and leading digits; and a figure of up to 19
// characters fits whole. Every label's caption lies inside its panel, within
// the width the window's description gives it.
TEST_F(MainWindowTest, AfterARunEveryFigureReadsFromItsStartAndEveryCaptionLiesInItsPanel) {
  const struct {
    const char* What;
    InputTexts Inputs;
  } runs[] = {{"default run", DefaultInputTexts}, {"run with long figures", LongFigureInputs}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.What);
    for (int i = 0; i < InputFieldCount; ++i) {
      Form().InputFields()[i]->setText(QString::fromStdString(run.Inputs[i]));
    }
    Form().Simulate();
    for (TEdit* field : Form().ResultFields()) {
      const QString text = field->text();
      SCOPED_TRACE(field->objectName().toStdString() + " showing " + text.toStdString());
      ASSERT_FALSE(text.isEmpty());
      const QImage shown = field->grab().toImage();
      // The field scrolled to its first character must look the same; and one
      // scrolled to its last, when the whole figure fits.
      field->home(false);
      EXPECT_TRUE(field->grab().toImage() == shown) << "the figure does not show from its start";
      field->end(false);
      const bool whole = field->grab().toImage() == shown;
      if (text.size() <= LongestWholeFigure) {
        EXPECT_TRUE(whole) << "the figure does not fit";
      }
      if (!whole) continue;
      const QRect inside = field->rect().adjusted(EditBorderWidth, EditBorderWidth,
                                                  -EditBorderWidth, -EditBorderWidth);
      const QRect ink = InkWithin(shown, inside, [](QRgb pixel) { return qGray(pixel) < 224; });
      EXPECT_GE(ink.width(), QFontMetrics(field->font()).boundingRect(text).width() - 1);
      EXPECT_LT(ink.right(), inside.right());
    }
  }
  for (const ControlRow& row : Controls) {
    if (!IsLabel(row)) continue;
    SCOPED_TRACE(row.Name);
    auto* label = qobject_cast<QLabel*>(Control(row.Name));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), row.Width);
    const QImage drawn = label->grab().toImage();
    const QRect ink = InkWithin(drawn, drawn.rect(), [](QRgb pixel) {
                        return Rgb(pixel) != Rgb(clInfoBk);
                      }).translated(label->pos());
    ASSERT_FALSE(ink.isEmpty());
    const QRect insideBevel = label->parentWidget()->rect().adjusted(1, 1, -1, -1);
    EXPECT_TRUE(insideBevel.contains(ink)) << "ink from " << ink.left() << "," << ink.top()
                                           << " to " << ink.right() << "," << ink.bottom();
  }
}

// An OCR engine reads labels of a few characters well and garbles long runs
// of digits, so the figures are read this many characters at a time.
constexpr int OcrChunkCharacters = 4;
constexpr int LineEditTextPadding = 2;  // px, between a line edit's content and its text
// The engine misreads some pieces even of clear print (a minus sign of three
// pixels, two 7s that touch): so many of them must read back exactly. With the
// fields' face smoothed it read 4 pieces of 23; drawn sharp, 27 of 38.
constexpr double LeastShareReadBack = 0.6;

// The figures of two runs, in pieces of a few characters, as an OCR engine
// reads them from the fields as drawn.
TEST_F(MainWindowTest, TheFiguresReadBackToAnOcrEngine) {
  ASSERT_TRUE(OcrEngineFound()) << "tesseract is missing: scripts/install-deps installs it";
  const InputTexts runs[] = {DefaultInputTexts, LongFigureInputs};
  int pieces = 0;
  int readBack = 0;
  for (const InputTexts& inputs : runs) {
    for (int i = 0; i < InputFieldCount; ++i) Form().InputFields()[i]->setText(QString::fromStdString(inputs[i]));
    Form().Simulate();
    const QImage shown = Form().grab().toImage();
    std::vector<QRect> boxes;
    std::vector<std::string> texts;
    for (TEdit* field : Form().ResultFields()) {
      const QString text = field->text();
      if (!field->ShowsWhole(text)) continue;
      const QRect content = field->contentsRect().marginsRemoved(field->textMargins());
      const int left = field->mapTo(&Form(), content.topLeft()).x() + LineEditTextPadding;
      const int top = field->mapTo(&Form(), QPoint(0, EditBorderWidth)).y();
      const QFontMetrics metrics(field->font());
      for (int first = 0; first < text.size(); first += OcrChunkCharacters) {
        const int begin = left + metrics.horizontalAdvance(text.left(first));
        const int end = left + metrics.horizontalAdvance(text.left(first + OcrChunkCharacters));
        boxes.emplace_back(QPoint(begin, top), QPoint(end - 1, top + field->height() - 2 * EditBorderWidth - 1));
        texts.push_back(text.mid(first, OcrChunkCharacters).toStdString());
      }
    }
    const std::vector<std::string> read = ReadTexts(shown, boxes, QColor(clWindow));
    pieces += static_cast<int>(texts.size());
    // A piece the engine reads nothing from is left out, so each text counts
    // once for a reading of it anywhere among the run's.
    std::multiset<std::string> unmatched(read.begin(), read.end());
    for (const std::string& text : texts) {
      const auto found = unmatched.find(text);
      if (found == unmatched.end()) continue;
      unmatched.erase(found);
      ++readBack;
    }
    RecordProperty("read", ::testing::PrintToString(read));
  }
  EXPECT_GE(readBack, LeastShareReadBack * pieces) << readBack << " of " << pieces;
}

// The exact curve of cell at count voltages from low to high, as a measured curve.
MeasuredCurve ExactMeasuredCurve(const CellParameters& cell, double low, double high, int count) {
  MeasuredCurve curve{{}, CurrentConvention::Forward, true, {}};
  for (int i = 0; i < count; ++i) {
    const double V = low + (high - low) * i / (count - 1);
    curve.Points.push_back({V, ExactCurrent(cell, V)});
  }
  return curve;
}

// The result fields' digits stand on one pitch of whole pixels, so that no
// digit's gap differs from another's ("-1 7.748" shows the face's own narrow
// "1" in a cell as wide as every digit's, not a wider advance).
TEST_F(MainWindowTest, EveryResultFieldsDigitsAdvanceOneWholePixelPitch) {
  Form().Button1Click();
  for (TEdit* field : Form().ResultFields()) {
    const QString text = field->text();
    SCOPED_TRACE(field->objectName().toStdString() + " showing " + text.toStdString());
    QTextLayout layout(text, field->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    std::set<double> pitches;
    for (int i = 0; i < text.size(); ++i) {
      if (text[i].isDigit()) pitches.insert(line.cursorToX(i + 1) - line.cursorToX(i));
    }
    ASSERT_EQ(pitches.size(), 1u);
    EXPECT_EQ(*pitches.begin(), std::round(*pitches.begin()));
  }
}

// After a fit each fitted field shows its whole text, sign and exponent
// included: the text's advance in the field's own font lies within the field's
// content less its text margins, the field scrolled to the text's end looks as
// it does from the start, and the ink reaches the last character.
TEST_F(MainWindowTest, AfterAFitEveryFittedFieldShowsItsWholeText) {
  CellParameters noShunt = DefaultCell;
  noShunt.Rsh = std::numeric_limits<double>::infinity();
  const struct {
    const char* What;
    CellParameters Cell;
    double HighestVoltage;  // V, near the open-circuit voltage
  } fits[] = {{"default cell", DefaultCell, 0.85}, {"cell without shunt", noShunt, 0.9}};
  for (const auto& fit : fits) {
    SCOPED_TRACE(fit.What);
    Form().TakeMeasuredCurve("exact.csv", ExactMeasuredCurve(fit.Cell, -0.2, fit.HighestVoltage, 111));
    Form().FitToMeasuredCurve();
    EXPECT_TRUE(Form().Edit7->text().contains(QLatin1Char('E'))) << "Jo has no exponent";
    for (TEdit* field : {Form().Edit2, Form().Edit3, Form().Edit4, Form().Edit5, Form().Edit7}) {
      const QString text = field->text();
      SCOPED_TRACE(field->objectName().toStdString() + " showing " + text.toStdString());
      const QRect content = field->contentsRect().marginsRemoved(field->textMargins());
      EXPECT_LE(QFontMetricsF(field->font()).horizontalAdvance(text), content.width());
      const QImage shown = field->grab().toImage();
      field->end(false);
      EXPECT_TRUE(field->grab().toImage() == shown) << "the text does not fit";
      field->home(false);
      const QRect inside = field->rect().adjusted(EditBorderWidth, EditBorderWidth,
                                                  -EditBorderWidth, -EditBorderWidth);
      const QRect ink = InkWithin(shown, inside, [](QRgb pixel) { return qGray(pixel) < 224; });
      EXPECT_GE(ink.width(), QFontMetrics(field->font()).boundingRect(text).width() - 1);
      EXPECT_GT(ink.width(), QFontMetricsF(field->font()).horizontalAdvance(text.chopped(1)));
      EXPECT_LT(ink.right(), inside.right());
    }
  }
}

// A pasted text longer than a line edit's usual limit of 32767 characters
// reaches the run whole, and the error quotes it whole.
TEST_F(MainWindowTest, APastedTextOfAnyLengthIsReadAndQuotedWhole) {
  const QString pasted = QString(40000, QLatin1Char('7')) + QLatin1Char('x');
  QApplication::clipboard()->setText(pasted);
  Form().Edit3->selectAll();
  Form().Edit3->paste();
  ASSERT_EQ(Form().Edit3->text().size(), pasted.size());
  ASSERT_TRUE(Form().Edit3->text() == pasted);
  EXPECT_ERROR(Form().Simulate(), EConvertError,
               "'" + pasted.toStdString() + "' は浮動小数点数ではありません");
}

TEST_F(MainWindowTest, ShowsItsColoursAtTheirPlaces) {
  const QImage image = Form().grab().toImage();
  struct Pixel {
    const char* What;
    QPoint Where;  // in the window's client area
    QRgb Colour;
  };
  const Pixel expected[] = {
      {"background left of the panels", {3, 100}, clMenuText},
      {"background between Panel1 and the chart", {220, 100}, clMenuText},
      {"background right of the chart", {670, 200}, clMenuText},
      {"background below the chart", {400, 440}, clMenuText},
      {"Panel1 inside", {203, 13}, clInfoBk},
      {"Panel1 bevel, top-left", {8, 8}, clBtnHighlight},
      {"Panel1 bevel, right", {208, 100}, clBtnShadow},
      {"Panel1 bevel, bottom between the buttons", {105, 256}, clBtnShadow},
      {"Panel2 inside", {108, 285}, clInfoBk},
      {"Panel2 bevel, bottom", {100, 440}, clBtnShadow},
      {"Edit1 outer border", {72, 24}, clBtnShadow},
      {"Edit1 inner border", {73, 25}, cl3DDkShadow},
      {"Edit1 inside, right of its text", {142, 34}, clWindow},
      {"Edit8 inside", {150, 305}, clWindow},
      {"Chart1 left margin", {238, 224}, ChartColour},
  };
  for (const Pixel& pixel : expected) {
    SCOPED_TRACE(pixel.What);
    EXPECT_EQ(Rgb(image.pixel(pixel.Where)), Rgb(pixel.Colour));
  }
}

TEST_F(MainWindowTest, ButtonsLieOverTheLowerEdgeOfPanel1) {
  const QImage image = Form().grab().toImage();
  const QImage button = Form().Button1->grab().toImage();
  for (const QPoint inBoth : {QPoint(40, 252), QPoint(130, 255)}) {
    SCOPED_TRACE(testing::Message() << inBoth.x() << "," << inBoth.y());
    const QWidget* buttonThere = Form().childAt(inBoth);
    ASSERT_NE(buttonThere, nullptr);
    EXPECT_TRUE(buttonThere == Form().Button1 || buttonThere == Form().Button2);
    EXPECT_NE(Rgb(image.pixel(inBoth)), Rgb(clInfoBk));
  }
  EXPECT_EQ(Rgb(image.pixel(QPoint(40, 252))), Rgb(button.pixel(QPoint(16, 4))));
}

TEST_F(MainWindowTest, Panel1sCaptionLiesHiddenBehindEdit4) {
  EXPECT_EQ(Form().childAt(Form().Panel1->mapTo(&Form(), QPoint(100, 124))), Form().Edit4);
}

TEST_F(MainWindowTest, FirstActivationFocusesEdit1AndLaterOnesTheLastFocusedControl) {
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  EXPECT_EQ(QApplication::focusWidget(), Form().Edit1);

  Form().Edit5->setFocus();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  EXPECT_EQ(QApplication::focusWidget(), Form().Edit5);
}

std::vector<QString> VisitWithTab(Qt::KeyboardModifiers modifiers, int presses) {
  std::vector<QString> visited;
  for (int i = 0; i < presses; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    visited.push_back(QApplication::focusWidget()->objectName());
  }
  return visited;
}

const std::vector<QString> TabCycle = {"Edit1", "Edit2", "Edit3",  "Edit4",  "Edit5",
                                       "Edit6", "Edit7", "Button1", "Edit8", "Edit9",
                                       "Edit10", "Edit11", "Edit12", "Button2"};

TEST_F(MainWindowTest, TabVisitsFieldsAndButtonsInOrderAndComesRound) {
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  std::vector<QString> expected(TabCycle.begin() + 1, TabCycle.end());
  expected.push_back("Edit1");
  EXPECT_EQ(VisitWithTab(Qt::NoModifier, int(TabCycle.size())), expected);
}

TEST_F(MainWindowTest, ShiftTabVisitsThemBackwards) {
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  std::vector<QString> expected(TabCycle.rbegin(), TabCycle.rend());
  EXPECT_EQ(VisitWithTab(Qt::ShiftModifier, int(TabCycle.size())), expected);
}

TEST_F(MainWindowTest, ClicksOnPanelsLabelsAndTheChartLeaveTheFocusWhereItWas) {
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  Form().Edit3->setFocus();
  for (QWidget* target : {static_cast<QWidget*>(Form().Chart1), static_cast<QWidget*>(Form().Panel1),
                          static_cast<QWidget*>(Form().Panel2), static_cast<QWidget*>(Form().Label10)}) {
    SCOPED_TRACE(target->objectName().toStdString());
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(QApplication::focusWidget(), Form().Edit3);
  }
}

TEST_F(MainWindowTest, ScrollBarsAppearOnlyForTheDirectionThatLacksRoom) {
  struct Case {
    QSize Client;
    bool Horizontal;
    bool Vertical;
  };
  const Case cases[] = {
      {{697, 451}, false, false}, {{900, 700}, false, false}, {{641, 441}, false, false},
      {{600, 480}, true, false},  {{700, 400}, false, true},  {{500, 300}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Client.width() << "x" << c.Client.height());
    ResizeClient(c.Client.width(), c.Client.height());
    EXPECT_EQ(Scroller()->horizontalScrollBar()->isVisible(), c.Horizontal);
    EXPECT_EQ(Scroller()->verticalScrollBar()->isVisible(), c.Vertical);
  }
}

TEST_F(MainWindowTest, EnlargingShowsMoreBackgroundAndMovesNoControl) {
  ResizeClient(900, 700);
  for (const ControlRow& row : Controls) {
    if (QLatin1String(row.Parent) != QLatin1String("Form1")) continue;
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Control(row.Name)->mapTo(&Form(), QPoint(0, 0)), QPoint(row.Left, row.Top));
    EXPECT_EQ(Control(row.Name)->size(), QSize(row.Width, row.Height));
  }
  const QImage image = Form().grab().toImage();
  EXPECT_EQ(Rgb(image.pixel(850, 650)), Rgb(clMenuText));
  EXPECT_EQ(Rgb(image.pixel(660, 30)), Rgb(clMenuText));
}

TEST_F(MainWindowTest, ScrollingMovesTheContentUnderTheWindow) {
  ResizeClient(400, 300);
  Scroller()->horizontalScrollBar()->setValue(Scroller()->horizontalScrollBar()->maximum());
  Scroller()->verticalScrollBar()->setValue(Scroller()->verticalScrollBar()->maximum());
  QApplication::processEvents();
  const QPoint chartRight = Form().Chart1->mapTo(&Form(), QPoint(Form().Chart1->width(), 0));
  EXPECT_EQ(chartRight.x(), Scroller()->viewport()->width());
  const QPoint panel2Bottom = Form().Panel2->mapTo(&Form(), QPoint(0, Form().Panel2->height()));
  EXPECT_EQ(panel2Bottom.y(), Scroller()->viewport()->height());
}

}  // namespace
}  // namespace ivcurve
