#pragma once

// One run, from the seven input texts to the five result texts, without any
// window: the window's run command and the command-line tool both take this
// road, so they show the same numbers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "core/figures_of_merit.h"
#include "core/sweep.h"

namespace ivcurve {

constexpr int InputFieldCount = WindowFieldCount;
constexpr int ResultFieldCount = ShownFigureCount;

using InputTexts = std::array<std::string, InputFieldCount>;    // the window's rows of CellFieldRows
using ResultTexts = std::array<std::string, ResultFieldCount>;  // the first of SweepFigureRows

// The texts the input fields hold when the window opens.
extern const InputTexts DefaultInputTexts;

// Reads the texts in field order; the first text that is not a number ends the
// reading with its error, the texts after it unread.
CellParameters ParseCellParameters(const InputTexts& texts, char separator);

struct RunOutcome {
  SweepResult Sweep;
  FiguresOfMerit Figures;
};

// What a run may change beyond the cell; the defaults are the window's run.
struct SweepOptions {
  VoltageRange Range;
  double Irradiance = DefaultIrradiance;  // W/m^2, for the efficiency
  MissingOpenCircuit Missing = MissingOpenCircuit::Raise;
};

// Sweeps the cell, handing every sample to sink as it is found, then computes
// the figures of merit. An overflowing exponential is reported once per run.
// evaluationBudget bounds the sweep's literal scans, as for RunSweep.
RunOutcome SimulateCell(const CellParameters& params, const SampleSink& sink,
                        SearchMethod method = SearchMethod::Fast,
                        std::int64_t evaluationBudget = MaxSweepEvaluations, const SweepOptions& options = {});

// The five figures the window shows, as their fields write them.
ResultTexts FormatShownFigures(const FiguresOfMerit& figures, char separator);

}  // namespace ivcurve
