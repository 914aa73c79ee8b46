#pragma once

// The texts that ivcurve-cli writes for a run's figures.

#include <array>
#include <string>
#include <string_view>

#include "core/exact_curve.h"
#include "core/figures_of_merit.h"

namespace ivcurve {

constexpr int PrintedFigureCount = 7;

// The window's five shown figures, then the two it computes but does not show.
constexpr std::array<std::string_view, PrintedFigureCount> FigureNames = {
    "Pmax", "FF", "Efficiency", "Roc", "Rsc", "Isc", "Voc"};

using FigureTexts = std::array<std::string, PrintedFigureCount>;

// The figures in the order of FigureNames.
std::array<double, PrintedFigureCount> FigureValues(const FiguresOfMerit& figures);

// The names of the figures without a value (NaN) in order, joined as "Isc,
// Voc and Roc"; "" when every figure has one.
std::string UndefinedFigureNames(const FiguresOfMerit& figures);

// The figures in the order of FigureNames, each written as a result field writes it.
FigureTexts FormatFigures(const FiguresOfMerit& figures, char separator);

constexpr int ExactFigureCount = 11;

// The figures of the exact curve: short and open circuit, the maximum power
// point, the figures that derive from them, then the currents at Voc/2 and
// (Voc + Vmp)/2.
constexpr std::array<std::string_view, ExactFigureCount> ExactFigureNames = {
    "Isc", "Voc", "Pmax", "Vmp", "Imp", "FF", "Efficiency", "Roc", "Rsc", "Ix", "Ixx"};

using ExactFigureTexts = std::array<std::string, ExactFigureCount>;

// The exact figures in the order of ExactFigureNames.
std::array<double, ExactFigureCount> ExactFigureValues(const ExactFigures& figures);

// The exact figures in the order of ExactFigureNames, each with 17 significant
// digits and "." as decimal point, as the samples are written.
ExactFigureTexts FormatExactFigures(const ExactFigures& figures);

}  // namespace ivcurve
