#pragma once

// The measured curve's own figures (fit/measured_figures.h) as every front end
// writes them: as "name text" lines after a fit's report,
//   measured_Isc 0.0049999 / measured_Voc 0.5923 / ... / measured_FF 0.79
//   missing measured_Voc: the current does not change sign; ...
// (a figure not given is "undefined", with the line "missing" that says why)
// (measured_Jsc where the area is known, measured_Efficiency where the
// irradiance is too), and as the columns of a table's row, named alike.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/measured_figures.h"
#include "io/output_record.h"

namespace ivcurve {

// The figures' names, in order: measured_Isc ... measured_Efficiency.
const std::vector<std::string_view>& MeasuredFigureNames();

// The row of the figures, named by MeasuredFigureNames, NaN where not given.
OutputRecord MeasuredFigureRow(const MeasuredFigures& figures);

// The figures as "name text" lines, each number written by format; Jsc and
// the efficiency only where known (areaKnown, irradianceKnown).
std::string MeasuredFiguresText(const MeasuredFigures& figures, bool areaKnown, bool irradianceKnown,
                                const std::function<std::string(double)>& format);

// The figures as the members of a JSON object, without its braces:
//   "Isc":0.005,...,"notes":{"Voc":"..."}
std::string MeasuredFiguresJson(const MeasuredFigures& figures);

// The relative difference of the reverse and the forward scan's Pmax,
// (Pmax_reverse - Pmax_forward) / Pmax_reverse: the hysteresis index.
double HysteresisIndex(double reversePmax, double forwardPmax);

}  // namespace ivcurve
