#include "core/search/literal_scan.h"

namespace ivcurve {

SearchOutcome SearchCurrentLiteral(const CellParameters& params, double V, double previousI,
                                   std::int64_t evaluationBudget) {
  SearchOutcome outcome{previousI, {}};
  double& I = outcome.I;
  SearchCount& count = outcome.Count;
  for (;;) {
    const double raised = RaisedTrialCurrent(I);
    if (raised == I || count.Evaluations >= evaluationBudget) throw ESearchDiverged(V);
    I = raised;
    const double model = ModelCurrent(params, V, I);
    ++count.Steps;
    ++count.Evaluations;
    if (!ScanGoesOn(model, I)) return outcome;
  }
}

}  // namespace ivcurve
