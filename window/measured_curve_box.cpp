#include "window/measured_curve_box.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/field_text.h"
#include "fit/measured_figures.h"
#include "run/measured_curve_figures.h"

namespace ivcurve {

namespace {

constexpr char BoxCaption[] = "Measured curve";
// Room for the report's longest line, an interval of two 15-digit numbers,
// and for its twenty-odd lines; longer sentences wrap.
constexpr int BoxWidth = 460;   // px
constexpr int BoxHeight = 380;  // px
constexpr int GapToWindow = 8;  // px

QString WarningLines(const std::vector<std::string>& warnings) {
  QString lines;
  for (const std::string& warning : warnings) lines += "warning: " + QString::fromStdString(warning) + "\n";
  return lines;
}

}  // namespace

TMeasuredCurveBox::TMeasuredCurveBox(QWidget* window)
    : QWidget(window, Qt::Tool), text_(new QPlainTextEdit(this)), residuals_(new TResidualPlot(this)) {
  setObjectName(QStringLiteral("MeasuredCurveBox"));
  setWindowTitle(QString::fromLatin1(BoxCaption));
  setAttribute(Qt::WA_ShowWithoutActivating);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  layout->addWidget(residuals_);
  residuals_->hide();
  resize(BoxWidth, BoxHeight);
}

void TMeasuredCurveBox::ShowCurve(const std::string& path, const MeasuredCurve& curve) {
  residuals_->SetResiduals({});  // of the curve before
  const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
  // The measured curve's own figures, as every fit report carries them.
  const std::string figures = MeasuredFiguresText(ComputeMeasuredFigures(curve.Points, std::nullopt, std::nullopt),
                                                  false, false, [](double value) { return FormatFieldNumber(value, '.'); });
  curveLines_ = name + ": " + QString::number(curve.Points.size()) + " points\n" +
                QString::fromStdString(ConventionSentence(curve)) + "\n" + WarningLines(curve.Warnings) +
                QString::fromStdString(figures);
  Show(curveLines_);
}

void TMeasuredCurveBox::ShowFit(const FieldFit& fit) {
  Show(curveLines_ + "\n" + QString::fromStdString(fit.Report) + WarningLines(fit.Warnings));
}

void TMeasuredCurveBox::ShowResiduals(std::vector<SweepSample> residuals) {
  residuals_->SetResiduals(std::move(residuals));
}

void TMeasuredCurveBox::SetResidualsShown(bool shown) { residuals_->setVisible(shown); }

void TMeasuredCurveBox::Clear() {
  residuals_->SetResiduals({});
  curveLines_.clear();
  text_->clear();
  hide();
}

QString TMeasuredCurveBox::Text() const { return text_->toPlainText(); }

// Opens right of the window's frame, moved left as far as needed to stay on
// the screen; while open it stays where the user put it.
void TMeasuredCurveBox::Show(const QString& text) {
  text_->setPlainText(text);
  if (isVisible()) return;
  show();  // the window system's frame is known once shown
  QWidget* window = parentWidget();
  if (window == nullptr) return;
  QPoint place = window->frameGeometry().topRight() + QPoint(1 + GapToWindow, 0);
  if (const QScreen* screen = window->screen()) {
    const int rightmost = screen->availableGeometry().right() + 1 - frameGeometry().width();
    place.setX(std::max(screen->availableGeometry().left(), std::min(place.x(), rightmost)));
  }
  move(place);
}

}  // namespace ivcurve
