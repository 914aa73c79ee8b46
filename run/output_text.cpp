#include "run/output_text.h"

#include "core/field_text.h"
#include "io/curve_csv.h"

namespace ivcurve {

FigureTexts FormatFigures(const FiguresOfMerit& figures, char separator) {
  FigureTexts texts;
  for (int i = 0; i < SweepFigureCount; ++i) texts[i] = FormatFieldNumber(figures.*SweepFigureRows[i].Member, separator);
  return texts;
}

ExactFigureTexts FormatExactFigures(const ExactFigures& figures) {
  ExactFigureTexts texts;
  for (int i = 0; i < ExactFigureCount; ++i) texts[i] = RoundTripNumberText(figures.*ExactFigureRows[i].Member);
  return texts;
}

}  // namespace ivcurve
