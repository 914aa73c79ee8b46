#pragma once

// The window's own small controls: a bevelled panel, an opaque label that sizes
// itself to its caption, a one-line edit field with a sunken border, and a push
// button that also answers Enter while it has the focus.

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <string>

namespace ivcurve {

// The system colours the window uses, as the standard desktop scheme shows them.
constexpr QRgb clMenuText = qRgb(0, 0, 0);         // the window's background
constexpr QRgb clInfoBk = qRgb(255, 255, 225);     // the panels and their labels
constexpr QRgb clWindow = qRgb(255, 255, 255);     // inside the edit fields
constexpr QRgb clWindowText = qRgb(0, 0, 0);       // every text of the window
constexpr QRgb clBtnFace = qRgb(212, 208, 200);    // the buttons
constexpr QRgb clBtnHighlight = qRgb(255, 255, 255);
constexpr QRgb clBtnShadow = qRgb(128, 128, 128);
constexpr QRgb cl3DDkShadow = qRgb(64, 64, 64);
constexpr QRgb cl3DLight = qRgb(212, 208, 200);

// A flat pale-yellow area framed by a raised bevel, with its caption centred.
class TPanel : public QWidget {
 public:
  TPanel(const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:

  QString caption_;
};

// A caption drawn opaque in its panel's colour; it takes the size of its text.
class TLabel : public QLabel {
 public:
  TLabel(const QString& caption, QWidget* parent);
};

// A white one-line field with the sunken two-pixel border of a desktop edit box,
// holding texts far longer than any number's. A text pasted or dropped into
// it beyond MaxPastedTextLength is refused with its start and its length in
// the error box: laid out whole, 10 MB of digits held the window at full load
// for as long as the field had the focus.
// The longest text a field takes from the clipboard or a drop, in characters.
constexpr int MaxPastedTextLength = 65536;
// How much of a refused text its error quotes, in characters.
constexpr int RefusedTextQuoteLength = 40;

// The error of a pasted or dropped text that is too long:
//   "the pasted text has 10000000 characters, more than the 65536 a field
//    takes: '1111111111…'"
std::string PastedTextTooLongMessage(const QString& text);

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  TEdit(const QString& text, QWidget* parent);

  // Writes the whole text and shows it from its first character, as a desktop
  // edit box does: a text too long for the field keeps its start in view
  // (with a sign or a leading digit) rather than its end.
  void SetText(const QString& text);

  // Whether the field, at its present size and font, shows the text whole
  // from its first character, without scrolling.
  bool ShowsWhole(const QString& text) const;

 signals:
  // A key let go while the field has the focus, after its press went to this
  // field; a held key's repeats give none. A release whose press went
  // elsewhere (Enter accepting a file dialog, which hands the focus back
  // before the key comes up) gives none either.
  void KeyUp(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Pastes the clipboard's text, or refuses it with its error when too long.
  void PasteChecked(QClipboard::Mode mode);

  // The key whose first press came to this field and is not yet released.
  int pressedKey_ = NoKeyPressed;
  static constexpr int NoKeyPressed = -1;
};

// A push button that is never the window's default. Enter pressed while it has
// the focus, without Shift, Ctrl or Alt, clicks it: once for every press,
// repeats of a held key included.
class TButton : public QPushButton {
 public:
  TButton(const QString& caption, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Whether a key code is Enter, the main one or the one on the keypad.
bool IsEnterKey(int key);

}  // namespace ivcurve
