#pragma once

// The residuals of a fit: the measured current less the fitted cell's exact
// current at each measured voltage, and a small plot of them against the
// voltage about a zero line, on a current axis symmetric about zero.

#include <QWidget>
#include <vector>

#include "core/cell_model.h"
#include "core/sweep.h"

namespace ivcurve {

// measured.I - ExactCurrent(cell, measured.V) for each point, in order; a
// point where the exact current cannot be computed is left out.
std::vector<SweepSample> FitResiduals(const std::vector<SweepSample>& measured, const CellParameters& cell);

class TResidualPlot : public QWidget {
 public:
  explicit TResidualPlot(QWidget* parent = nullptr);

  void SetResiduals(std::vector<SweepSample> residuals);
  const std::vector<SweepSample>& Residuals() const { return residuals_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<SweepSample> residuals_;
};

}  // namespace ivcurve
