#pragma once

// The fit of a measured curve as the window shows it: the texts of the five
// fitted fields and, for the result box, the fit's report in the numbers the
// result fields write.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/fit_run.h"

namespace ivcurve {

// Jph, Rs, Rsh, n, Jo: the fields of the fitted parameters, in FittedParameter order.
using FittedTexts = std::array<std::string, FittedParameterCount>;

// The number of the largest result field text that a field reads back,
// "1.79769313486231E308"; it writes as that text again. The next text of 15
// digits, "1.79769313486232E308", lies beyond the largest double and reads as
// an overflow. A fit that finds no shunt (Rsh = +infinity, whose text "INF" no
// field reads) gets this resistance instead: its shunt current is below any
// current the model resolves.
constexpr double LargestFieldNumber = 1.79769313486231e308;

// The fewest significant digits a fitted value is written with, however narrow
// its field: fewer would hardly tell two fits apart. A field too narrow even for
// these shows the text's start, as it does any long text.
constexpr int FewestFittedDigits = 4;

// Whether a field shows a text whole, from its first character to its last.
using ShowsWhole = std::function<bool(std::string_view text)>;

// The value written as the result fields write numbers, but with the most
// significant digits, from 15 down to FewestFittedDigits, whose text the field
// shows whole. The digits are those of the 15-digit text rounded half up, so
// they agree with it (and with the fit that `ivcurve-cli --fit` prints) as far
// as they go; fixed notation from 0.0001 up to, not including, 10 to the number
// of digits, scientific otherwise. A number that would round up beyond
// LargestFieldNumber is cut instead, so every text reads back.
// Examples with '.' for a field of 11 characters: 1.23456789012345E-12 ->
// "1.23457E-12", 123456789012.345 -> "1.234568E11", 0.0100063376012345 ->
// "0.010006338", LargestFieldNumber -> "1.79769E308"; of 10 characters:
// LargestFieldNumber -> "1.7976E308", as "1.7977E308" would overflow.
std::string FieldTextShownWhole(double value, char separator, const ShowsWhole& showsWhole);

// Whether the field of a fitted parameter shows a text whole.
using FittedFieldShowsWhole = std::function<bool(FittedParameter field, std::string_view text)>;

struct FieldFit {
  FittedTexts Texts;
  // FitReportText with every number written as a result field writes it:
  // the cell, RMSE, the 95 % intervals and the note lines.
  std::string Report;
  std::vector<std::string> Warnings;  // FitMeasuredCurve's
};

// S and T read from their texts as a run reads them (S first), then the fit of
// points, each fitted value written by FieldTextShownWhole for its field (a fit
// without shunt as LargestFieldNumber). Raises what ParseFieldNumber and
// FitMeasuredCurve raise, before anything is written.
FieldFit FitToFields(const std::vector<SweepSample>& points, std::string_view sText, std::string_view tText,
                     char separator, const FittedFieldShowsWhole& showsWhole);

}  // namespace ivcurve
