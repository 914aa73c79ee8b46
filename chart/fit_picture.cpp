/*
 * Renders a measured sweep and its fitted curve to PNG bytes, with the residuals in a lower plot
 * on the same voltage range. RenderFitPicturePng shares the image's pixels out between the two
 * plots, has FitPictureAxesOf choose the three ranges for those sizes, and joins range and area in
 * a Plot that turns values into pixels. The axes are drawn first, so the data lies over their
 * grid. Currents pass through Shown both when ranges are chosen and when points are drawn, so the
 * two agree on a logarithmic axis.
 */
#include "chart/fit_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ivcurve {
namespace {

// The layout, in pixels: room for the current's labels on the left, the
// voltage's below, a gap between the two plots.
constexpr int LeftMarginPx = 64;
constexpr int RightMarginPx = 12;
constexpr int TopMarginPx = 18;
constexpr int BottomMarginPx = 34;
constexpr int PanelGapPx = 22;
constexpr double ResidualShare = 0.28;  // of the plots' height
constexpr int RingRadiusPx = 3;
constexpr int DotRadiusPx = 2;
constexpr int CurveWidthPx = 3;
constexpr int LabelGapPx = 4;
constexpr int LabelDigits = 4;
const QColor Background(255, 255, 255);
const QColor Ink(0, 0, 0);
const QColor GridColor(220, 220, 220);
const QColor RingColor(Qt::yellow);
const QColor RingEdge(128, 128, 0);
const QColor CurveColor(255, 0, 0);
const QColor ResidualColor(0, 0, 255);

// The logarithm drops the sign, and a current of zero gives minus infinity, which the ranges and
// the drawing loops leave out.
double Shown(double I, bool log) { return log ? std::log10(std::fabs(I)) : I; }

// The smallest and largest of the values that are finite.
struct Extent {
  // Inverted infinities let the first finite value set both ends, and leave Low above High while
  // there is none, which Range answers with 0 to 1.
  double Low = std::numeric_limits<double>::infinity();
  double High = -std::numeric_limits<double>::infinity();

  void Add(double value) {
    if (!std::isfinite(value)) return;
    Low = std::min(Low, value);
    High = std::max(High, value);
  }
  AxisRange Range(int lengthPx) const {
    return Low <= High ? AutomaticAxisRange(Low, High, lengthPx) : AxisRange{0, 1};
  }
};

struct Plot {
  QRect Area;
  AxisMapping X, Y;

  QPointF At(double x, double y) const { return {X.ToPixel(x), Y.ToPixel(y)}; }
  // A NaN fails these comparisons, so it counts as outside.
  bool Holds(double x, double y) const {
    return x >= X.Range.Minimum && x <= X.Range.Maximum && y >= Y.Range.Minimum && y <= Y.Range.Maximum;
  }
};

QString LabelText(double value, bool power) {
  if (power) return QStringLiteral("1E") + QString::number(static_cast<int>(std::lround(value)));
  // Prints tiny remainders, and a negative zero, as plain 0.
  return QString::number(std::fabs(value) < 1e-300 ? 0.0 : value, 'g', LabelDigits);
}

std::vector<double> Labels(const AxisRange& range, double lengthPx, double labelPx, bool log) {
  if (log) return LogLabelValues(range, lengthPx, labelPx);
  const LabelStep step = LabelIncrement(range, lengthPx, [&](const LabelStep&) { return labelPx; });
  return step.IsValid() ? LabelValues(range, step) : std::vector<double>{};
}

// The frame, the grid and the labels of a plot; the values' labels on its left, the voltage's below when asked.
void DrawAxes(QPainter& painter, const Plot& plot, bool log, bool voltageLabels, const QString& title) {
  const QFontMetrics metrics = painter.fontMetrics();
  painter.save();
  for (const double y : Labels(plot.Y.Range, plot.Area.height(), 2.0 * metrics.height(), log)) {
    const double py = plot.Y.ToPixel(y);
    painter.setPen(GridColor);
    painter.drawLine(QPointF(plot.Area.left(), py), QPointF(plot.Area.right(), py));
    painter.setPen(Ink);
    // On this axis y is a logarithm: -3 is a power and reads 1E-3, while -2.699 lies 0.301 from -3
    // and reads 0.002. The tolerance absorbs rounding in y.
    const bool power = log && std::fabs(y - std::round(y)) < 1e-9;
    const QString text = log && !power ? QString::number(std::pow(10.0, y), 'g', 1) : LabelText(y, power);
    // The box is two text heights tall, which centres the label on its grid line.
    painter.drawText(QRectF(0, py - metrics.height(), plot.Area.left() - LabelGapPx, 2.0 * metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  // One sample text sets the width for the voltage labels, both for spacing them and for the box
  // each is centred in.
  const double labelWidth = metrics.horizontalAdvance(QStringLiteral("-0.0000")) + LabelGapPx;
  for (const double x : Labels(plot.X.Range, plot.Area.width(), labelWidth, false)) {
    const double px = plot.X.ToPixel(x);
    painter.setPen(GridColor);
    painter.drawLine(QPointF(px, plot.Area.top()), QPointF(px, plot.Area.bottom()));
    if (!voltageLabels) continue;
    painter.setPen(Ink);
    painter.drawText(QRectF(px - labelWidth / 2, plot.Area.bottom() + LabelGapPx, labelWidth, metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, LabelText(x, false));
  }
  painter.setPen(Ink);
  painter.drawRect(plot.Area);
  painter.drawText(QPointF(plot.Area.left() + LabelGapPx, plot.Area.top() - LabelGapPx), title);
  painter.restore();
}

}  // namespace

FitPictureAxes FitPictureAxesOf(const FitPicture& picture, int plotWidthPx, int currentHeightPx,
                                int residualHeightPx) {
  Extent voltage, current, residual;
  for (const SweepSample& p : picture.Measured) {
    voltage.Add(p.V);
    current.Add(Shown(p.I, picture.LogCurrent));
  }
  // The measured points must come first, since they alone set the voltage range that this test
  // reads. For points measured from 0 to 0.9 V, a fitted current at 1.2 V is left out and cannot
  // stretch the current axis. Without measured points no fitted one passes, and both ranges fall
  // back to 0 to 1.
  for (const SweepSample& p : picture.Fitted) {
    if (p.V >= voltage.Low && p.V <= voltage.High) current.Add(Shown(p.I, picture.LogCurrent));
  }
  // Counts zero as a value, so the range is chosen with the dashed zero line in mind.
  residual.Add(0);
  for (const SweepSample& p : picture.Residuals) residual.Add(p.I);
  return {voltage.Range(plotWidthPx), current.Range(currentHeightPx), residual.Range(residualHeightPx)};
}

std::string RenderFitPicturePng(const FitPicture& picture, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Background);
  // A height of 400 leaves 326 pixels for the plots: 91 for the residuals, cut down from 91.28,
  // and 235 for the current. The lower limits keep each plot at least one pixel high in a tiny
  // image.
  const int plotsHeight = std::max(2, height - TopMarginPx - BottomMarginPx - PanelGapPx);
  const int residualHeight = std::max(1, static_cast<int>(ResidualShare * plotsHeight));
  const int currentHeight = std::max(1, plotsHeight - residualHeight);
  const int plotWidth = std::max(1, width - LeftMarginPx - RightMarginPx);
  const FitPictureAxes axes = FitPictureAxesOf(picture, plotWidth, currentHeight, residualHeight);
  const QRect currentArea(LeftMarginPx, TopMarginPx, plotWidth, currentHeight);
  const QRect residualArea(LeftMarginPx, TopMarginPx + currentHeight + PanelGapPx, plotWidth, residualHeight);
  const auto across = [](const AxisRange& range, const QRect& area) {
    return AxisMapping{range, static_cast<double>(area.left()), static_cast<double>(area.right())};
  };
  // Pixel rows grow downwards, so the range's minimum goes to the bottom edge.
  const auto upwards = [](const AxisRange& range, const QRect& area) {
    return AxisMapping{range, static_cast<double>(area.bottom()), static_cast<double>(area.top())};
  };
  const Plot curve{currentArea, across(axes.Voltage, currentArea), upwards(axes.Current, currentArea)};
  const Plot residuals{residualArea, across(axes.Voltage, residualArea), upwards(axes.Residual, residualArea)};

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawAxes(painter, curve, picture.LogCurrent, false, picture.LogCurrent ? "|I| (A)" : "I (A)");
  DrawAxes(painter, residuals, false, true, QStringLiteral("measured - fitted (A)"));
  painter.drawText(QRectF(residualArea.left(), height - painter.fontMetrics().height() - 1, residualArea.width(),
                          painter.fontMetrics().height()),
                   Qt::AlignHCenter, QStringLiteral("V (V)"));

  // The clip cuts off the fitted curve beyond the plot; restoring lifts it before the residuals
  // set their own.
  painter.save();
  painter.setClipRect(currentArea);
  QPainterPath line;
  bool drawing = false;
  for (const SweepSample& p : picture.Fitted) {
    const double shown = Shown(p.I, picture.LogCurrent);
    if (!std::isfinite(shown)) {
      // A point that cannot be shown ends the stroke, and the next one starts a new stroke instead
      // of bridging the gap.
      drawing = false;
      continue;
    }
    const QPointF at = curve.At(p.V, shown);
    if (drawing) {
      line.lineTo(at);
    } else {
      line.moveTo(at);
    }
    drawing = true;
  }
  painter.setPen(QPen(CurveColor, CurveWidthPx));
  painter.drawPath(line);
  // The rings go on after the curve and have no fill, so the curve shows through them.
  painter.setPen(QPen(RingColor, 2));
  for (const SweepSample& p : picture.Measured) {
    const double shown = Shown(p.I, picture.LogCurrent);
    if (std::isfinite(shown)) painter.drawEllipse(curve.At(p.V, shown), RingRadiusPx, RingRadiusPx);
  }
  painter.restore();

  painter.save();
  painter.setClipRect(residualArea);
  painter.setPen(QPen(Ink, 1, Qt::DashLine));
  painter.drawLine(residuals.At(axes.Voltage.Minimum, 0), residuals.At(axes.Voltage.Maximum, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(ResidualColor);
  for (const SweepSample& p : picture.Residuals) {
    if (residuals.Holds(p.V, p.I)) painter.drawEllipse(residuals.At(p.V, p.I), DotRadiusPx, DotRadiusPx);
  }
  painter.restore();
  // Painting has to end before the image is encoded.
  painter.end();

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace ivcurve
