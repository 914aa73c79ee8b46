#include "window/window_controls.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>
#include <limits>
#include <memory>

#include "core/errors.h"
#include "window/event_guard.h"

namespace ivcurve {
namespace {

constexpr int PanelBevelWidth = 1;  // px, the raised outer bevel of a panel
constexpr int EditBorderWidth = 2;  // px, the sunken border of an edit field
// A line edit keeps this room between its text margins and its text on either
// side, and scrolls a text whose advance, rounded to the pixel, and a pixel for
// the cursor exceed the width left between.
constexpr int LineEditTextPadding = 2;  // px
constexpr int LineEditCursorWidth = 1;  // px

// Colours of the edit field's sunken border, in the palette roles that the
// desktop-style drawing reads: outer top-left, outer bottom-right, inner
// top-left, inner bottom-right.
QPalette SunkenBorderPalette(QPalette palette) {
  palette.setColor(QPalette::Dark, QColor(clBtnShadow));
  palette.setColor(QPalette::Light, QColor(clBtnHighlight));
  palette.setColor(QPalette::Shadow, QColor(cl3DDkShadow));
  palette.setColor(QPalette::Midlight, QColor(cl3DLight));
  return palette;
}

}  // namespace

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

TPanel::TPanel(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
  setFocusPolicy(Qt::NoFocus);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(clInfoBk));
  painter.save();
  painter.setPen(QColor(clBtnHighlight));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.drawLine(0, 0, 0, height() - 1);
  painter.setPen(QColor(clBtnShadow));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
  painter.restore();
  if (!caption_.isEmpty()) {
    painter.setPen(QColor(clWindowText));
    const QRect inside = rect().adjusted(PanelBevelWidth, PanelBevelWidth, -PanelBevelWidth,
                                         -PanelBevelWidth);
    painter.drawText(inside, Qt::AlignCenter, caption_);
  }
}

TLabel::TLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setFocusPolicy(Qt::NoFocus);
  setTextFormat(Qt::PlainText);
  setMargin(0);
  setIndent(0);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(clInfoBk));
  colours.setColor(QPalette::WindowText, QColor(clWindowText));
  setPalette(colours);
}

TEdit::TEdit(const QString& text, QWidget* parent) : QLineEdit(parent) {
  // A line edit cuts every text at 32767 characters unless told otherwise; a
  // pasted text must reach the number reader, and its error message, whole.
  setMaxLength(std::numeric_limits<int>::max());
  SetText(text);
  setFrame(false);
  setTextMargins(EditBorderWidth, EditBorderWidth, EditBorderWidth, EditBorderWidth);
  QPalette colours = SunkenBorderPalette(palette());
  colours.setColor(QPalette::Base, QColor(clWindow));
  colours.setColor(QPalette::Text, QColor(clWindowText));
  setPalette(colours);
}

void TEdit::SetText(const QString& text) {
  setText(text);
  setCursorPosition(0);
}

bool TEdit::ShowsWhole(const QString& text) const {
  const QRect content = contentsRect().marginsRemoved(textMargins());
  const int room = content.width() - 2 * LineEditTextPadding;
  return qRound(QFontMetricsF(font()).horizontalAdvance(text)) + LineEditCursorWidth <= room;
}

std::string PastedTextTooLongMessage(const QString& text) {
  return "the pasted text has " + std::to_string(text.size()) + " characters, more than the " +
         std::to_string(MaxPastedTextLength) + " a field takes: '" +
         text.left(RefusedTextQuoteLength).toStdString() + "…'";
}

void TEdit::PasteChecked(QClipboard::Mode mode) {
  const QString text = QGuiApplication::clipboard()->text(mode);
  if (text.size() > MaxPastedTextLength) {
    RunEventHandler([&] { throw Exception(PastedTextTooLongMessage(text)); });
    return;
  }
  if (mode == QClipboard::Clipboard) {
    paste();
  } else {
    insert(text);
  }
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat()) pressedKey_ = event->key();
  if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
    PasteChecked(QClipboard::Clipboard);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// The standard menu, its Paste checked as a pasted key is.
void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (QAction* pasteAction = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    disconnect(pasteAction, &QAction::triggered, nullptr, nullptr);
    connect(pasteAction, &QAction::triggered, this, [this] { PasteChecked(QClipboard::Clipboard); });
  }
  menu->exec(event->globalPos());
}

// The middle button pastes the selection, as on X11.
void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
    PasteChecked(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TEdit::dropEvent(QDropEvent* event) {
  const QString text = event->mimeData() != nullptr ? event->mimeData()->text() : QString();
  if (text.size() > MaxPastedTextLength) {
    event->ignore();
    RunEventHandler([&] { throw Exception(PastedTextTooLongMessage(text)); });
    return;
  }
  QLineEdit::dropEvent(event);
}

void TEdit::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && event->key() == pressedKey_) {
    pressedKey_ = NoKeyPressed;
    emit KeyUp(event->key());
  }
  QLineEdit::keyReleaseEvent(event);
}

// A key pressed here and released after the focus left belongs to the
// control that had the focus then.
void TEdit::focusOutEvent(QFocusEvent* event) {
  pressedKey_ = NoKeyPressed;
  QLineEdit::focusOutEvent(event);
}

void TEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), /*sunken=*/true);
}

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
  setDefault(false);
  QPalette colours = palette();
  colours.setColor(QPalette::Button, QColor(clBtnFace));
  colours.setColor(QPalette::ButtonText, QColor(clWindowText));
  setPalette(colours);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  constexpr Qt::KeyboardModifiers blockingModifiers =
      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  if (IsEnterKey(event->key()) && (event->modifiers() & blockingModifiers) == 0) {
    click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace ivcurve
