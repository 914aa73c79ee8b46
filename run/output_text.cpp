#include "run/output_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/field_text.h"
#include "run/curve_csv.h"
#include "run/simulation.h"

namespace ivcurve {

static_assert(PrintedFigureCount == ResultFieldCount + 2, "the shown figures, then Isc and Voc");

std::array<double, PrintedFigureCount> FigureValues(const FiguresOfMerit& figures) {
  return {figures.Pmax, figures.FF, figures.Efficiency, figures.Roc, figures.Rsc, figures.Isc, figures.Voc};
}

std::string UndefinedFigureNames(const FiguresOfMerit& figures) {
  const auto values = FigureValues(figures);
  std::vector<std::string_view> names;
  for (int i = 0; i < PrintedFigureCount; ++i) {
    if (std::isnan(values[i])) names.push_back(FigureNames[i]);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
  }
  return list;
}

FigureTexts FormatFigures(const FiguresOfMerit& figures, char separator) {
  const auto values = FigureValues(figures);
  FigureTexts texts;
  std::transform(values.begin(), values.end(), texts.begin(),
                 [separator](double value) { return FormatFieldNumber(value, separator); });
  return texts;
}

std::array<double, ExactFigureCount> ExactFigureValues(const ExactFigures& figures) {
  return {figures.Isc, figures.Voc, figures.Pmax,       figures.Vmp, figures.Imp,
          figures.FF,  figures.Efficiency, figures.Roc, figures.Rsc, figures.Ix, figures.Ixx};
}

ExactFigureTexts FormatExactFigures(const ExactFigures& figures) {
  const auto values = ExactFigureValues(figures);
  ExactFigureTexts texts;
  std::transform(values.begin(), values.end(), texts.begin(), RoundTripNumberText);
  return texts;
}

}  // namespace ivcurve
