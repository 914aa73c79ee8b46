#include "run/measured_curve_figures.h"

#include <cmath>
#include <functional>

#include "io/json_text.h"

namespace ivcurve {
namespace {

struct FigureRow {
  std::string_view Name;   // as the figures' Missing texts begin
  std::string_view Column;
  double MeasuredFigures::*Member;
};

constexpr FigureRow FigureRows[] = {
    {"Isc", "measured_Isc", &MeasuredFigures::Isc},       {"Voc", "measured_Voc", &MeasuredFigures::Voc},
    {"Pmax", "measured_Pmax", &MeasuredFigures::Pmax},    {"Vmp", "measured_Vmp", &MeasuredFigures::Vmp},
    {"Imp", "measured_Imp", &MeasuredFigures::Imp},       {"FF", "measured_FF", &MeasuredFigures::FF},
    {"Jsc", "measured_Jsc", &MeasuredFigures::Jsc},       {"Efficiency", "measured_Efficiency", &MeasuredFigures::Efficiency},
};
constexpr std::size_t AlwaysShown = 6;  // Isc to FF; Jsc and Efficiency where known

// "Voc: why" split into its figure's name and the reason.
std::pair<std::string, std::string> SplitMissing(const std::string& missing) {
  const std::size_t colon = missing.find(": ");
  if (colon == std::string::npos) return {"", missing};
  return {missing.substr(0, colon), missing.substr(colon + 2)};
}

}  // namespace

const std::vector<std::string_view>& MeasuredFigureNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const FigureRow& row : FigureRows) list.push_back(row.Column);
    return list;
  }();
  return names;
}

OutputRecord MeasuredFigureRow(const MeasuredFigures& figures) {
  OutputRecord row;
  for (const FigureRow& figure : FigureRows) row.push_back({figure.Column, figures.*figure.Member});
  return row;
}

std::string MeasuredFiguresText(const MeasuredFigures& figures, bool areaKnown, bool irradianceKnown,
                                const std::function<std::string(double)>& format) {
  std::string text;
  for (std::size_t i = 0; i < std::size(FigureRows); ++i) {
    const FigureRow& figure = FigureRows[i];
    const bool shown = i < AlwaysShown || (figure.Name == "Jsc" ? areaKnown : areaKnown && irradianceKnown);
    if (!shown) continue;
    const double value = figures.*figure.Member;
    text += std::string(figure.Column) + " " + (std::isnan(value) ? std::string(UndefinedText) : format(value)) + "\n";
    for (const std::string& missing : figures.Missing) {
      const auto [name, reason] = SplitMissing(missing);
      if (name == figure.Name) text += "missing " + std::string(figure.Column) + ": " + reason + "\n";
    }
  }
  return text;
}

std::string MeasuredFiguresJson(const MeasuredFigures& figures) {
  std::string json;
  for (const FigureRow& figure : FigureRows) {
    json += JsonString(figure.Name) + ":" + JsonNumber(figures.*figure.Member) + ",";
  }
  std::string notes;
  for (const std::string& missing : figures.Missing) {
    const auto [name, reason] = SplitMissing(missing);
    notes += (notes.empty() ? "" : ",") + JsonString(name) + ":" + JsonString(reason);
  }
  return json + "\"notes\":{" + notes + "}";
}

double HysteresisIndex(double reversePmax, double forwardPmax) { return (reversePmax - forwardPmax) / reversePmax; }

}  // namespace ivcurve
