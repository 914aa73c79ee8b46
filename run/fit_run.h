#pragma once

// The road of one fit that every front end takes: a measured curve and the
// texts of the S and T fields in, the texts of the five fitted fields out,
// written as the result fields write numbers so that a run reads them back.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fit_cell.h"

namespace ivcurve {

// A fit whose root mean square error exceeds this share of the curve's current
// scale reproduces no single-diode cell: the current's sign, its unit or its
// columns are wrong. The scale is |Isc| of the fitted cell, or for a dark cell
// (an Isc below DarkShare of the measured current's span) the span.
constexpr double LargestSensibleRmseShare = 0.02;
constexpr double DarkShare = 0.01;

// Below this temperature, T was most likely given in degrees Celsius.
constexpr double LowestLikelyTemperature = 100;  // K

// Sunlight of 1000 W/m2 holds about 0.07 A/cm2 of photons a cell could turn
// into current, so a fitted Jph above this most likely comes from currents in
// mA read as amperes, or a wrong area (concentrated light aside).
constexpr double LargestLikelyPhotocurrentDensity = 0.1;  // A/cm2

// Cells have ideality factors of 1 to 2, a few up to 4: a fitted n above this
// most likely comes from voltages in mV read as volts, or a module fitted as
// one cell.
constexpr double LargestLikelyIdeality = 5;

struct CheckedFit {
  FitResult Result;
  std::vector<std::string> Warnings;
};

// FitModule, refused where its result is nonsense: raises EFitError, with the
// checks to make, for an RMSE beyond LargestSensibleRmseShare, besides what
// FitModule raises. Warns of a temperature below LowestLikelyTemperature, and
// of a fitted Jph or n beyond LargestLikelyPhotocurrentDensity or
// LargestLikelyIdeality, each warning with what to check.
CheckedFit FitMeasuredCurve(const std::vector<SweepSample>& points, double S, double T, double Ns = 1,
                            const HeldParameters& held = {});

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

}  // namespace ivcurve
