#include "chart/residual_plot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/exact_curve.h"
#include "core/grid_lag.h"

namespace ivcurve {

namespace {

constexpr int PlotWidthPx = 440;
constexpr int PlotHeightPx = 130;
constexpr int MarginPx = 6;
constexpr int LabelRoomPx = 100;  // left of the plot: "+1.23e-05 A"
constexpr int CrossHalfPx = 2;
constexpr int LabelDigits = 3;
constexpr char Title[] = "measured - fitted current";

}  // namespace

std::vector<SweepSample> FitResiduals(const std::vector<SweepSample>& measured, const CellParameters& cell) {
  std::vector<SweepSample> residuals;
  for (const SweepSample& point : measured) {
    // Caught point by point, so one failure does not lose the rest. The result can be shorter than
    // measured, so its indexes need not match.
    try {
      residuals.push_back({point.V, point.I - ExactCurrent(cell, point.V)});
    } catch (const std::exception&) {
      // No exact current here: the point has no residual to show.
    }
  }
  return residuals;
}

TResidualPlot::TResidualPlot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ResidualPlot"));
  setMinimumHeight(PlotHeightPx);
}

void TResidualPlot::SetResiduals(std::vector<SweepSample> residuals) {
  residuals_ = std::move(residuals);
  update();
}

QSize TResidualPlot::sizeHint() const { return {PlotWidthPx, PlotHeightPx}; }

void TResidualPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QFontMetrics metrics(font());
  const QRect plot = rect().adjusted(LabelRoomPx, MarginPx + metrics.height(), -MarginPx, -MarginPx);
  painter.setPen(Qt::black);
  painter.drawText(rect().adjusted(MarginPx, MarginPx, -MarginPx, 0), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromLatin1(Title));
  // The title is already drawn and stands alone when there is nothing to plot.
  if (residuals_.empty() || plot.width() < 2 || plot.height() < 2) return;
  double vLow = residuals_.front().V;
  double vHigh = vLow;
  double largest = 0;
  for (const SweepSample& r : residuals_) {
    vLow = std::min(vLow, r.V);
    vHigh = std::max(vHigh, r.V);
    // One infinite residual would otherwise flatten all the finite ones onto the zero line.
    if (std::isfinite(r.I)) largest = std::max(largest, std::fabs(r.I));
  }
  if (largest == 0) largest = 1e-12;  // a perfect fit: the points on the zero line
  // With a single voltage the span of 1 avoids 0 / 0 and puts the points at the left edge.
  const double vSpan = vHigh > vLow ? vHigh - vLow : 1;
  const auto x = [&](double V) { return plot.left() + (V - vLow) / vSpan * (plot.width() - 1); };
  // Subtracted because pixel rows count downwards. The scale leaves room for the cross's arms: in
  // a plot 101 px high the largest residual lies (101 - 1 - 4) / 2 = 48 px from the zero line, and
  // its arm ends on the frame.
  const auto y = [&](double I) { return plot.center().y() - I / largest * (plot.height() - 1 - 2 * CrossHalfPx) / 2; };
  painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
  painter.drawLine(plot.left(), plot.center().y(), plot.right(), plot.center().y());
  painter.setPen(QPen(Qt::black, 0));
  // An outline drawn with this pen covers one pixel more than the rectangle's width and height,
  // hence the -1.
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  const QRect labels(MarginPx, plot.top(), LabelRoomPx - 2 * MarginPx, plot.height());
  painter.drawText(labels, Qt::AlignRight | Qt::AlignTop,
                   QStringLiteral("+") + QString::fromStdString(SignificantText(largest, LabelDigits, '.')) +
                       QStringLiteral(" A"));
  painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  painter.drawText(labels, Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("-") + QString::fromStdString(SignificantText(largest, LabelDigits, '.')) +
                       QStringLiteral(" A"));
  painter.setPen(QPen(Qt::red, 0));
  for (const SweepSample& r : residuals_) {
    // Skipped because rounding a NaN or an infinity to an integer gives no usable pixel.
    if (!std::isfinite(r.I)) continue;
    const QPoint at(static_cast<int>(std::lround(x(r.V))), static_cast<int>(std::lround(y(r.I))));
    painter.drawLine(at - QPoint(CrossHalfPx, 0), at + QPoint(CrossHalfPx, 0));
    painter.drawLine(at - QPoint(0, CrossHalfPx), at + QPoint(0, CrossHalfPx));
  }
}

}  // namespace ivcurve
