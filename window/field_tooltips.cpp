#include "window/field_tooltips.h"

#include <string>
#include <string_view>

#include "core/catalogue.h"

namespace ivcurve {

namespace {

// How the sweep's samples give each result field's figure, after its meaning.
constexpr std::array<const char*, ResultFieldCount> HowShownFiguresAreTaken = {
    "the largest -I·V of the samples",
    "Pmax / (Isc·Voc)",
    "Pmax against 100 mW/cm² on the area S",
    "dV/dI of the straight line through the two samples around I = 0",
    "dV/dI of the straight line through the two samples around V = 0",
};

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString InUnit(std::string_view unit) {
  return unit.empty() ? QString() : QStringLiteral(", in ") + Text(unit);
}

}  // namespace

std::array<QString, InputFieldCount> InputFieldTooltips() {
  std::array<QString, InputFieldCount> tips;
  for (std::size_t i = 0; i < tips.size(); ++i) {
    const CellField& field = CellFieldRows[i];
    tips[i] = Text(field.Name) + QStringLiteral(": ") + Text(field.Meaning) + InUnit(field.Unit) +
              QStringLiteral(" (default ") + Text(field.DefaultText) + QStringLiteral(")");
  }
  return tips;
}

std::array<QString, ResultFieldCount> ResultFieldTooltips() {
  std::array<QString, ResultFieldCount> tips;
  for (std::size_t i = 0; i < tips.size(); ++i) {
    const SweepFigure& figure = SweepFigureRows[i];
    tips[i] = Text(figure.Name) + QStringLiteral(": ") + Text(figure.Meaning) + InUnit(figure.Unit) +
              QStringLiteral("; ") + QString::fromUtf8(HowShownFiguresAreTaken[i]);
  }
  return tips;
}

}  // namespace ivcurve
