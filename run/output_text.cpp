#include "run/output_text.h"

#include <cmath>
#include <vector>

#include "core/field_text.h"
#include "io/curve_csv.h"

namespace ivcurve {

std::string UndefinedFigureNames(const FiguresOfMerit& figures) {
  std::vector<std::string_view> names;
  for (const SweepFigure& figure : SweepFigureRows) {
    if (std::isnan(figures.*figure.Member)) names.push_back(figure.Name);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
  }
  return list;
}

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
