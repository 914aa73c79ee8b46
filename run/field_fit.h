#pragma once

// The fit of a measured curve as the window shows it: the texts of the five
// fitted fields and, for the result box, the fit's report in the numbers the
// result fields write.

#include <string>
#include <string_view>
#include <vector>

#include "run/fit_run.h"

namespace ivcurve {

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
