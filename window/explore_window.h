#pragma once

// The non-modal "Explore…" window of the chart's menu: a slider for each of
// the seven input fields, and over the chart the exact curve of the cell the
// sliders give, redrawn as a slider moves. "Apply" writes the sliders' texts
// into the input fields; only "start" runs the sweep. Closing the window
// takes its curve off the chart.

#include <QWidget>
#include <array>
#include <functional>

#include "run/simulation.h"

class QLabel;
class QSlider;

namespace ivcurve {

class TChart;

class TExploreWindow : public QWidget {
  Q_OBJECT

 public:
  // Starts from texts, the input fields' (a text that is no number starts at
  // its field's default); apply writes the sliders' texts into the fields.
  TExploreWindow(QWidget* parent, TChart* chart, const InputTexts& texts, char separator,
                 std::function<void(const InputTexts&)> apply);

  std::array<QSlider*, InputFieldCount> Sliders{};
  // The texts the sliders give now, as Apply writes them.
  const InputTexts& Texts() const { return texts_; }
  void Apply();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SliderMoved(std::size_t field, int position);
  void ShowCurve();

  TChart* chart_;
  char separator_;
  std::function<void(const InputTexts&)> apply_;
  InputTexts texts_;
  std::array<QLabel*, InputFieldCount> values_{};
};

}  // namespace ivcurve
