#include "run/tool_cell.h"

#include <limits>

#include "core/errors.h"
#include "core/field_text.h"

namespace ivcurve {
double ParseToolFieldNumber(std::string_view name, std::string_view text, char separator) {
  if (name == "Rsh" && Trimmed(text) == InfiniteText) return std::numeric_limits<double>::infinity();
  return ParseFieldNumber(text, separator);
}

CellParameters ParseToolCellParameters(const InputTexts& texts, const std::string& cellsInSeries, char separator) {
  CellParameters params;
  for (int i = 0; i < InputFieldCount; ++i) {
    try {
      params.*CellFieldRows[i].Member = ParseToolFieldNumber(CellFieldRows[i].Name, texts[i], separator);
    } catch (Exception& error) {  // named for readers that name the field, as ParseCellParameters does
      error.SetName(std::string(CellFieldRows[i].Name));
      throw;
    }
  }
  const double Ns = ParseFieldNumber(cellsInSeries, separator);
  if (!IsCellsInSeries(Ns)) {
    throw EInvalidParameter(std::string(CellsInSeriesName), cellsInSeries);
  }
  params.Ns = Ns;
  return params;
}

}  // namespace ivcurve
