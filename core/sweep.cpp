#include "core/sweep.h"

#include <algorithm>
#include <cmath>

#include "core/checked_float.h"
#include "core/errors.h"

namespace ivcurve {
namespace {

// The voltage loop shared by both search methods: counters, maximum power and
// crossing capture, one sample per pass.
class SweepState {
 public:
  void Record(const SweepSample& sample) {
    ++scCounter_;
    ++ocCounter_;
    const double power = DeliveredPower(sample.V, sample.I);
    if (Extended(power) > result_.Pmax) result_.Pmax = power;
    CrossingSamples& c = result_.Crossings;
    if (Extended(sample.V) <= 0) {
      c.ScBefore = sample;
      c.HasScBefore = true;
      scCounter_ = 0;
    }
    if (scCounter_ == 1) {
      c.ScAfter = sample;
      c.HasScAfter = c.HasScBefore;
    }
    if (Extended(sample.I) < ZeroCurrentThreshold) {
      c.OcBefore = sample;
      c.HasOcBefore = true;
      ocCounter_ = 0;
    }
    if (ocCounter_ == 1) {
      c.OcAfter = sample;
      c.HasOcAfter = true;
    }
  }
  SweepResult& Result() { return result_; }

 private:
  SweepResult result_;
  std::int64_t scCounter_ = 0;
  std::int64_t ocCounter_ = 0;
};

// One sweep, with search(V, previousI) finding each sample's current.
template <typename SampleSearch>
SweepResult Sweep(const CellParameters& params, const std::vector<double>& voltages, const SampleSink& sink,
                  std::vector<SearchCount>* perSample, SampleSearch search) {
  SweepState state;
  double I = ToDouble(-Extended(params.Jph) * params.S);
  for (const double V : voltages) {
    const SearchOutcome found = search(V, I);
    I = found.I;
    state.Result().Evaluations += found.Count.Evaluations;
    if (perSample) perSample->push_back(found.Count);
    const SweepSample sample{V, I};
    state.Record(sample);
    sink(sample);
  }
  return state.Result();
}

// The running sum of a range, appended to voltages; EInvalidVoltageRange once
// it passes MaxSweepSamples.
void AppendRunningSum(const VoltageRange& range, std::vector<double>& voltages) {
  for (double V = range.Start; Extended(V) <= range.Stop; V = ToDouble(Extended(range.Step) + V)) {
    if (voltages.size() >= MaxSweepSamples) throw EInvalidVoltageRange(EInvalidVoltageRange::Reason::TooManySamples);
    voltages.push_back(V);
  }
}

}  // namespace

bool operator==(const VoltageRange& a, const VoltageRange& b) {
  return a.Start == b.Start && a.Stop == b.Stop && a.Step == b.Step;
}

// The sum V + Step, rounded to nearest, moves V as long as Step exceeds half
// the gap from V to its neighbour away from zero; the widest such gap of the
// range lies at its bound of largest magnitude, so a step of at least that gap
// moves every sum of the range. The count is only estimated here, to refuse a
// vast range at once; the running sum drifts from Start + k*Step by its
// roundings, so the sum itself is what stops at MaxSweepSamples.
void ValidateVoltageRange(const VoltageRange& range) {
  using Reason = EInvalidVoltageRange::Reason;
  if (!std::isfinite(range.Start) || !std::isfinite(range.Stop) || !std::isfinite(range.Step)) {
    throw EInvalidVoltageRange(Reason::NotFinite);
  }
  if (range.Start > range.Stop) throw EInvalidVoltageRange(Reason::Reversed);
  const double widest = std::max(std::fabs(range.Start), std::fabs(range.Stop));
  if (!(range.Step >= std::nextafter(widest, HUGE_VAL) - widest)) throw EInvalidVoltageRange(Reason::NoAdvance);
  const long double count = (static_cast<long double>(range.Stop) - range.Start) / range.Step + 1;
  if (count > 2 * MaxSweepSamples) throw EInvalidVoltageRange(Reason::TooManySamples);
}

const std::vector<double>& SweepVoltages() {
  static const std::vector<double> voltages = [] {
    std::vector<double> running;
    AppendRunningSum(VoltageRange{}, running);
    return running;
  }();
  return voltages;
}

std::vector<double> SweepVoltages(const VoltageRange& range) {
  if (range == VoltageRange{}) return SweepVoltages();
  ValidateVoltageRange(range);
  std::vector<double> voltages;
  AppendRunningSum(range, voltages);
  return voltages;
}

SweepResult RunSweep(const CellParameters& params, const SampleSink& sink, SearchMethod method,
                     std::vector<SearchCount>* perSample, std::int64_t evaluationBudget, const VoltageRange& range) {
  std::vector<double> rangeVoltages;
  const bool isDefault = range == VoltageRange{};
  if (!isDefault) rangeVoltages = SweepVoltages(range);
  const std::vector<double>& voltages = isDefault ? SweepVoltages() : rangeVoltages;
  if (method == SearchMethod::Fast) {
    FastCurrentSearch fast(params, evaluationBudget);
    return Sweep(params, voltages, sink, perSample, [&](double V, double I) { return fast.Search(V, I); });
  }
  std::int64_t budget = evaluationBudget;
  return Sweep(params, voltages, sink, perSample, [&](double V, double I) {
    const SearchOutcome found = SearchCurrentLiteral(params, V, I, budget);
    budget -= found.Count.Evaluations;
    return found;
  });
}

}  // namespace ivcurve
