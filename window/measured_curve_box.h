#pragma once

// A small box beside the window that tells what the window knows of its
// measured curve: the file, its number of points, how its current was read,
// the reading's warnings and the curve's own measured figures; after a fit, the fit's report below (the cell, RMSE,
// the 95 % intervals and the notes, as `ivcurve-cli --fit` prints them) and
// the fit's warnings. It never takes the focus from the window and stays open
// until closed; the next news opens it again.

#include <QString>
#include <QWidget>
#include <string>

#include "chart/residual_plot.h"
#include "run/field_fit.h"
#include "run/measured_curve.h"

class QPlainTextEdit;

namespace ivcurve {

class TMeasuredCurveBox : public QWidget {
 public:
  // A tool window of window's, which it stays above.
  explicit TMeasuredCurveBox(QWidget* window);

  // The curve of the file named (a path; the box shows its last part) in
  // place of anything shown before.
  void ShowCurve(const std::string& path, const MeasuredCurve& curve);
  // The fit's report below the curve's lines, in place of an earlier fit's.
  void ShowFit(const FieldFit& fit);
  // The fit's residuals, drawn below the report while they are shown.
  void ShowResiduals(std::vector<SweepSample> residuals);
  void SetResidualsShown(bool shown);
  const TResidualPlot& ResidualPlot() const { return *residuals_; }
  // Empty and closed, as "Remove measured curve" leaves it.
  void Clear();

  QString Text() const;

 private:
  void Show(const QString& text);

  QPlainTextEdit* text_;
  TResidualPlot* residuals_;
  QString curveLines_;
};

}  // namespace ivcurve
