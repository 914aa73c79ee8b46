#include "core/sweep.h"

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
      scCounter_ = 0;
    }
    if (scCounter_ == 1) c.ScAfter = sample;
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
SweepResult Sweep(const CellParameters& params, const SampleSink& sink, std::vector<SearchCount>* perSample,
                  SampleSearch search) {
  SweepState state;
  double I = ToDouble(-Extended(params.Jph) * params.S);
  for (const double V : SweepVoltages()) {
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

}  // namespace

const std::vector<double>& SweepVoltages() {
  static const std::vector<double> voltages = [] {
    std::vector<double> running;
    for (double V = StartVoltage; Extended(V) <= EndVoltage; V = ToDouble(Extended(VoltageStep) + V)) {
      running.push_back(V);
    }
    return running;
  }();
  return voltages;
}

SweepResult RunSweep(const CellParameters& params, const SampleSink& sink, SearchMethod method,
                     std::vector<SearchCount>* perSample, std::int64_t evaluationBudget) {
  if (method == SearchMethod::Fast) {
    FastCurrentSearch fast(params, evaluationBudget);
    return Sweep(params, sink, perSample, [&](double V, double I) { return fast.Search(V, I); });
  }
  std::int64_t budget = evaluationBudget;
  return Sweep(params, sink, perSample, [&](double V, double I) {
    const SearchOutcome found = SearchCurrentLiteral(params, V, I, budget);
    budget -= found.Count.Evaluations;
    return found;
  });
}

}  // namespace ivcurve
