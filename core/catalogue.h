#pragma once

// The catalogue of what the tool reads and writes: the cell's fields and the
// figures of both curves, each one row. Every front end (the window's fields,
// the command line's options, a batch file's header, the Python keywords and
// columns, the fit's report) loops over these rows, so a new field or figure
// is one row here.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/cell_model.h"
#include "core/exact_curve.h"
#include "core/figures_of_merit.h"

namespace ivcurve {

struct CellField {
  std::string_view Name;         // the option, keyword and column name: "Rs"
  double CellParameters::*Member;
  std::string_view Unit;         // "Ohm"; empty for a pure number
  std::string_view DefaultText;  // what the window's field holds when it opens
  std::string_view Meaning;      // "series resistance"
  bool InfiniteAllowed = false;  // the text "inf" is +infinity (no shunt, no recombination pole)
};

// The window's seven fields, in the order in which it reads them, then the
// fields that only the command line, batches and Python take.
inline constexpr std::array<CellField, 15> CellFieldRows = {{
    {"S", &CellParameters::S, "cm^2", "0.5", "cell area"},
    {"Jph", &CellParameters::Jph, "A/cm^2", "10e-3", "photocurrent density"},
    {"Rs", &CellParameters::Rs, "Ohm", "10", "series resistance"},
    {"Rsh", &CellParameters::Rsh, "Ohm", "50e3", "shunt resistance", true},
    {"n", &CellParameters::n, "", "1.5", "diode ideality factor"},
    {"T", &CellParameters::T, "K", "300", "cell temperature"},
    {"Jo", &CellParameters::Jo, "A/cm^2", "10e-13", "diode saturation current density"},
    {"Ns", &CellParameters::Ns, "", "1", "cells in series, each of area S: a module whose diode voltage is Ns*n*k*T/q"},
    {"Jo2", &CellParameters::Jo2, "A/cm^2", "0", "second diode's saturation current density"},
    {"n2", &CellParameters::n2, "", "2", "second diode's ideality factor"},
    {"d2mutau", &CellParameters::d2mutau, "V", "0", "recombination term Jph*S*d2mutau/(Ns*Vbi - Vd)"},
    {"Vbi", &CellParameters::Vbi, "V", "inf", "built-in voltage per cell", true},
    {"abr", &CellParameters::abr, "", "0", "reverse-breakdown factor"},
    {"Vbr", &CellParameters::Vbr, "V", "-5.5", "breakdown voltage per cell"},
    {"mbr", &CellParameters::mbr, "", "3.28", "breakdown exponent"},
}};
constexpr int CellFieldCount = static_cast<int>(CellFieldRows.size());
constexpr int WindowFieldCount = 7;  // S to Jo
constexpr int SingleDiodeFieldCount = 8;  // S to Ns: the single-diode cell, as the fit reports it

// The row of a field's name, or nullptr when no field has that name.
constexpr const CellField* FindCellField(std::string_view name) {
  for (const CellField& field : CellFieldRows) {
    if (field.Name == name) return &field;
  }
  return nullptr;
}

// The physical constants a thermal voltage may be formed with, by name: the
// command line's --constants and Python's constants keyword.
struct ConstantsChoice {
  std::string_view Name;
  PhysicalConstants Constants;
  std::string_view Meaning;
};

inline constexpr std::array<ConstantsChoice, 2> ConstantsRows = {{
    {"tool", ToolConstants, "k = 1.381e-23 J/K and q = 1.602e-19 C, the window's"},
    {"codata", CodataConstants, "k = 1.380649e-23 J/K and q = 1.602176634e-19 C, exact SI values"},
}};

// The constants of a name, or nullptr when no row has that name.
constexpr const PhysicalConstants* FindConstants(std::string_view name) {
  for (const ConstantsChoice& choice : ConstantsRows) {
    if (choice.Name == name) return &choice.Constants;
  }
  return nullptr;
}

// "tool or codata", for the messages that list the names.
inline std::string ConstantsNames(std::string_view quote) {
  std::string names;
  for (std::size_t i = 0; i < ConstantsRows.size(); ++i) {
    if (i > 0) names += i + 1 == ConstantsRows.size() ? " or " : ", ";
    names.append(quote).append(ConstantsRows[i].Name).append(quote);
  }
  return names;
}

// A figure of the window's swept curve. The window shows the first
// ShownFigureCount of them in its result fields; the command line and Python
// give them all.
struct SweepFigure {
  std::string_view Name;
  double FiguresOfMerit::*Member;
  std::string_view Unit;
  std::string_view Meaning;
};

inline constexpr std::array<SweepFigure, 7> SweepFigureRows = {{
    {"Pmax", &FiguresOfMerit::Pmax, "W", "largest delivered power of any sample"},
    {"FF", &FiguresOfMerit::FF, "", "fill factor"},
    {"Efficiency", &FiguresOfMerit::Efficiency, "%", "efficiency under 100 mW/cm^2"},
    {"Roc", &FiguresOfMerit::Roc, "Ohm", "slope resistance at open circuit (negative)"},
    {"Rsc", &FiguresOfMerit::Rsc, "Ohm", "slope resistance at short circuit"},
    {"Isc", &FiguresOfMerit::Isc, "A", "generated current at short circuit"},
    {"Voc", &FiguresOfMerit::Voc, "V", "open-circuit voltage"},
}};
constexpr int SweepFigureCount = static_cast<int>(SweepFigureRows.size());
constexpr int ShownFigureCount = 5;  // Pmax to Rsc, the window's result fields

// A figure of the exact curve, written with 17 significant digits so that it
// reads back exactly.
struct ExactFigure {
  std::string_view Name;
  double ExactFigures::*Member;
  std::string_view Unit;
  std::string_view Meaning;
};

inline constexpr std::array<ExactFigure, 11> ExactFigureRows = {{
    {"Isc", &ExactFigures::Isc, "A", "generated current at short circuit"},
    {"Voc", &ExactFigures::Voc, "V", "open-circuit voltage"},
    {"Pmax", &ExactFigures::Pmax, "W", "maximum power"},
    {"Vmp", &ExactFigures::Vmp, "V", "voltage at maximum power"},
    {"Imp", &ExactFigures::Imp, "A", "generated current at maximum power"},
    {"FF", &ExactFigures::FF, "", "fill factor"},
    {"Efficiency", &ExactFigures::Efficiency, "%", "efficiency under 100 mW/cm^2"},
    {"Roc", &ExactFigures::Roc, "Ohm", "-dV/dI at open circuit (negative)"},
    {"Rsc", &ExactFigures::Rsc, "Ohm", "+dV/dI at short circuit"},
    {"Ix", &ExactFigures::Ix, "A", "generated current at Voc/2"},
    {"Ixx", &ExactFigures::Ixx, "A", "generated current at (Voc + Vmp)/2"},
}};
constexpr int ExactFigureCount = static_cast<int>(ExactFigureRows.size());

// The names of a table's rows, in order.
template <typename Row, std::size_t N>
constexpr std::array<std::string_view, N> NamesOf(const std::array<Row, N>& rows) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = rows[i].Name;
  return names;
}

// The values a record holds for a table's rows, in order:
// ValuesOf(ExactFigureRows, figures)[1] is figures.Voc.
template <typename Row, std::size_t N, typename Record>
std::array<double, N> ValuesOf(const std::array<Row, N>& rows, const Record& record) {
  std::array<double, N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = record.*rows[i].Member;
  return values;
}

}  // namespace ivcurve
