#pragma once

// The texts that ivcurve-cli writes for a run's figures and samples.

#include <array>
#include <string>
#include <string_view>

#include "core/figures_of_merit.h"
#include "core/sweep.h"

namespace ivcurve::cli {

constexpr int PrintedFigureCount = 7;

// The window's five shown figures, then the two it computes but does not show.
constexpr std::array<std::string_view, PrintedFigureCount> FigureNames = {
    "Pmax", "FF", "Efficiency", "Roc", "Rsc", "Isc", "Voc"};

using FigureTexts = std::array<std::string, PrintedFigureCount>;

// The figures in the order of FigureNames, each written as a result field writes it.
FigureTexts FormatFigures(const FiguresOfMerit& figures, char separator);

// One sample as a CSV line "V,I" without line end, each value with 17
// significant digits and "." as decimal point, so that it reads back exactly.
std::string FormatSampleLine(const SweepSample& sample);

}  // namespace ivcurve::cli
