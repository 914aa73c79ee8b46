#pragma once

// The texts that ivcurve-cli writes for a run's figures.

#include <array>
#include <string>
#include <string_view>

#include "core/catalogue.h"

namespace ivcurve {

using FigureTexts = std::array<std::string, SweepFigureCount>;

// The names of the figures without a value (NaN) in order, joined as "Isc,
// Voc and Roc"; "" when every figure has one.
std::string UndefinedFigureNames(const FiguresOfMerit& figures);

// The figures in the order of SweepFigureRows, each written as a result field writes it.
FigureTexts FormatFigures(const FiguresOfMerit& figures, char separator);

using ExactFigureTexts = std::array<std::string, ExactFigureCount>;

// The exact figures in the order of ExactFigureRows, each with 17 significant
// digits and "." as decimal point, as the samples are written.
ExactFigureTexts FormatExactFigures(const ExactFigures& figures);

}  // namespace ivcurve
