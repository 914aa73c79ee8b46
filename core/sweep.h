#pragma once

// The voltage sweep: by default -0.2 V to 0.9 V in 1 mV steps, at each voltage the cell
// current found by an upward search with a fixed 1 nA step, starting from the
// current of the previous sample.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/cell_model.h"
#include "core/errors.h"
#include "core/search/fast_search.h"
#include "core/search/literal_scan.h"

namespace ivcurve {

struct SweepSample {
  double V;  // terminal voltage, V
  double I;  // cell current, A (forward positive)
};

// The samples that bracket short circuit (V = 0) and open circuit (I = 0).
// A field that no sample fills keeps (0, 0); the Has... flags tell whether it
// was filled.
struct CrossingSamples {
  SweepSample ScBefore{0, 0};  // last sample with V <= 0
  SweepSample ScAfter{0, 0};   // the sample right after ScBefore
  SweepSample OcBefore{0, 0};  // last sample with I < ZeroCurrentThreshold
  SweepSample OcAfter{0, 0};   // the sample right after OcBefore
  bool HasOcBefore = false;
  bool HasOcAfter = false;
  bool HasScBefore = false;
  bool HasScAfter = false;
};

struct SweepResult {
  double Pmax = 0;  // largest delivered power of any sample, W; 0 if none delivers
  CrossingSamples Crossings;
  std::int64_t Evaluations = 0;  // ModelCurrent evaluations of the whole sweep
};

using SampleSink = std::function<void(const SweepSample&)>;

constexpr double StartVoltage = -0.2;           // V, first sample of the default range
constexpr double VoltageStep = 0.001;           // V, added to the running voltage
constexpr double EndVoltage = 0.9;              // V, sweep goes on while V <= this
constexpr double ZeroCurrentThreshold = 1e-11;  // A, below it: not yet past open circuit

// A sweep's voltages: a running sum from Start, each Step added in extended
// precision and stored as a double, while the sum is <= Stop.
struct VoltageRange {
  double Start = StartVoltage;
  double Stop = EndVoltage;
  double Step = VoltageStep;
};

bool operator==(const VoltageRange& a, const VoltageRange& b);

// The most samples a range may give: far beyond any measured curve, few enough
// that a sweep's voltages fit in memory.
constexpr double MaxSweepSamples = 1e7;

// Raises EInvalidVoltageRange for a range that is not finite, reversed, whose
// step would not move the voltage somewhere in it, or that gives more than
// MaxSweepSamples samples.
void ValidateVoltageRange(const VoltageRange& range);

// The default range's voltages. Its sum runs a little high, so there are 1100
// of them and the last lies just above 0.899 V. Computed once: every default
// sweep walks them.
const std::vector<double>& SweepVoltages();

// The range's voltages, after ValidateVoltageRange; the default range's are
// SweepVoltages() bit for bit.
std::vector<double> SweepVoltages(const VoltageRange& range);

enum class SearchMethod {
  Literal,  // the upward scan, one evaluation per step: the reference
  Fast,     // the same currents with far fewer evaluations
};

// Runs one sweep, handing every sample to sink in order of rising voltage.
// Errors from the model or the sink end the sweep at once; the sink keeps what
// it received. perSample, when given, receives one SearchCount per sample.
// evaluationBudget bounds the evaluations of the sweep's searches (what the
// fast search counts is told in fast_search.h); a smaller one lets callers
// such as fuzzers keep every run short. The search starts at the first
// voltage from the photocurrent -Jph*S, whatever the range.
SweepResult RunSweep(const CellParameters& params, const SampleSink& sink,
                     SearchMethod method = SearchMethod::Fast,
                     std::vector<SearchCount>* perSample = nullptr,
                     std::int64_t evaluationBudget = MaxSweepEvaluations,
                     const VoltageRange& range = {});

}  // namespace ivcurve
