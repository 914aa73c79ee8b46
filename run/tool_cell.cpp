#include "run/tool_cell.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/field_text.h"

namespace ivcurve {
namespace {

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

CellParameters ParseToolCellParameters(const InputTexts& texts, const std::string& cellsInSeries, char separator) {
  constexpr int ShuntIndex = 3;
  InputTexts finiteTexts = texts;
  const bool noShunt = TrimSpaces(texts[ShuntIndex]) == InfiniteText;
  if (noShunt) finiteTexts[ShuntIndex] = "1";
  CellParameters params = ParseCellParameters(finiteTexts, separator);
  if (noShunt) params.Rsh = std::numeric_limits<double>::infinity();
  const double Ns = ParseFieldNumber(cellsInSeries, separator);
  if (!IsCellsInSeries(Ns)) {
    throw EInvalidParameter(std::string(CellsInSeriesName), cellsInSeries);
  }
  params.Ns = Ns;
  return params;
}

std::optional<double> ReadOptionNumber(std::string_view text) {
  double value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace ivcurve
