/*
 * Paints a plain chart surface that holds one point series and repaints when that series reports a
 * change.
 */
#include "ui/chart.h"

#include <QPainter>
#include <string>

#include "core/errors.h"

namespace ivcurve {

namespace {

constexpr int kDesignedWidthPx = 409;
constexpr int kDesignedHeightPx = 401;

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  // update() only schedules a paint event, so several changes in a row can share one repaint.
  series1_.SetChangeHandler([this] { update(); });
}

TPointSeries& TChart::Series(int index) {
  if (index != 0) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  return series1_;
}

QSize TChart::sizeHint() const { return {kDesignedWidthPx, kDesignedHeightPx}; }

void TChart::Draw(QPainter& painter) const {
  painter.fillRect(rect(), QColor(128, 128, 192));
}

void TChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter);
}

}  // namespace ivcurve
