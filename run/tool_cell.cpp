#include "run/tool_cell.h"

#include <limits>

#include "core/errors.h"
#include "core/field_text.h"

namespace ivcurve {
namespace {

constexpr int CellsInSeriesRow = WindowFieldCount;
static_assert(CellFieldRows[CellsInSeriesRow].Member == &CellParameters::Ns, "Ns is the first field beyond the window's");

}  // namespace

double ParseToolFieldNumber(std::string_view name, std::string_view text, char separator) {
  const CellField* field = FindCellField(name);
  if (field && field->InfiniteAllowed && Trimmed(text) == InfiniteText) return std::numeric_limits<double>::infinity();
  return ParseFieldNumber(text, separator);
}

CellParameters ParseToolCellParameters(const InputTexts& texts, const ToolFieldTexts& fields, char separator) {
  CellParameters params;
  for (int i = 0; i < CellFieldCount; ++i) {
    const CellField& field = CellFieldRows[i];
    const std::optional<std::string> given = i < WindowFieldCount ? texts[i] : fields[i - WindowFieldCount];
    if (!given) continue;
    try {
      params.*field.Member = ParseToolFieldNumber(field.Name, *given, separator);
    } catch (Exception& error) {  // named for readers that name the field, as ParseCellParameters does
      error.SetName(std::string(field.Name));
      throw;
    }
  }
  if (!IsCellsInSeries(params.Ns)) throw EInvalidParameter("Ns", *fields[CellsInSeriesRow - WindowFieldCount], CellsInSeriesDomain);
  return params;
}

}  // namespace ivcurve
