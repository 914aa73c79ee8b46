#include "array/array_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace ivcurve::array {
namespace {

// Where each stretch between knees is sampled, as fractions of it: its ends
// nudged inside (the knee itself belongs to either side) and its middle, for
// curves that are not concave there.
constexpr Real StretchSamples[] = {1e-12L, 0.5L, 1 - 1e-12L};
// A bypass conducts when it carries more than this share of its string's current.
constexpr double ConductingShare = 1e-3;

}  // namespace

// The array's voltage and current along the curve's parameter t.
struct ArraySolver::CurvePoint {
  Curved V;
  Curved I;

  // The delivered power -V*I with its slope and bend along t.
  exact::Sample PowerSlope() const {
    return {-(V.Slope * I.Value + V.Value * I.Slope),
            -(V.Bend * I.Value + 2 * V.Slope * I.Slope + V.Value * I.Bend)};
  }
};

ArraySolver::ArraySolver(const ArrayTable& table, const Bypass& bypass)
    : table_(table), circuit_(table, bypass), byCurrent_(circuit_.Strings().size() == 1) {}

ArraySolver::CurvePoint ArraySolver::PointAt(Real t) const {
  if (byCurrent_) {
    const Counted& s = circuit_.Strings().front();
    return {circuit_.StringVoltage(s.Index, t), {s.Count * t, static_cast<Real>(s.Count), 0}};
  }
  Curved I{0, 0, 0};
  for (const Counted& s : circuit_.Strings()) AddTimes(I, s.Count, circuit_.StringCurrent(s.Index, t));
  return {{t, 1, 0}, I};
}

Real ArraySolver::ParameterOfVoltage(Real V) const {
  if (!byCurrent_) return V;
  return circuit_.StringCurrent(circuit_.Strings().front().Index, V).Value;
}

double ArraySolver::Current(double V) const {
  const CurvePoint p = PointAt(ParameterOfVoltage(V));
  return exact::Narrowed(p.I.Value);
}

// With strings in parallel at the array's current I, some string carries at
// least its share I/N and some at most: the voltage lies between the least
// and the largest of the strings' voltages at I/N.
double ArraySolver::Voltage(double I) const {
  long long total = 0;
  for (const Counted& s : circuit_.Strings()) total += s.Count;
  const Real share = static_cast<Real>(I) / total;
  if (byCurrent_) return exact::Narrowed(circuit_.StringVoltage(circuit_.Strings().front().Index, share).Value);
  Real low = std::numeric_limits<Real>::infinity();
  Real high = -low;
  for (const Counted& s : circuit_.Strings()) {
    const Real v = circuit_.StringVoltage(s.Index, share).Value;
    // A string clamped whole carries any larger reverse current at its lowest voltage.
    exact::Require(v > circuit_.LowestVoltage(s.Index), "I", I);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const auto carried = [&](Real V) {
    const CurvePoint p = PointAt(V);
    return exact::Sample{p.I.Value - I, p.I.Slope};
  };
  return exact::Narrowed(exact::FindRoot(carried, low, high));
}

std::vector<Real> ArraySolver::KneeParameters(Real low, Real high) const {
  std::vector<Real> knees;
  for (const Counted& s : circuit_.Strings()) {
    // Only substrings past their knee at short circuit have it on the curve.
    const Real shortCircuit = byCurrent_ ? low : circuit_.StringCurrent(s.Index, 0).Value;
    for (const Counted& k : circuit_.StringSubstrings()[s.Index]) {
      if (!circuit_.PastKnee(k.Index, shortCircuit)) continue;
      const Real current = circuit_.KneeCurrent(k.Index);
      const Real t = byCurrent_ ? current : circuit_.StringVoltage(s.Index, current).Value;
      if (t > low && t < high) knees.push_back(t);
    }
  }
  std::sort(knees.begin(), knees.end());
  return knees;
}

ArrayFigures ArraySolver::Figures() const {
  ArrayFigures figures{};
  const Real voc = Voltage(0);
  const Real t0 = ParameterOfVoltage(0);
  const Real t1 = byCurrent_ ? 0 : voc;
  figures.Voc = exact::Narrowed(voc);
  const Real isc = -PointAt(t0).I.Value;
  figures.Isc = exact::Narrowed(isc) + 0.0;  // a dark array: +0, not -0
  if (!(t1 > t0)) {
    // A dark array sits at open circuit at V = 0 and delivers nothing.
    figures.FF = std::numeric_limits<double>::quiet_NaN();
    return figures;
  }

  std::vector<Real> ends = KneeParameters(t0, t1);
  ends.insert(ends.begin(), t0);
  ends.push_back(t1);
  std::vector<std::pair<Real, exact::Sample>> samples;
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    for (const Real fraction : StretchSamples) {
      const Real t = ends[i] + (ends[i + 1] - ends[i]) * fraction;
      samples.emplace_back(t, PointAt(t).PowerSlope());
    }
  }
  const auto powerSlope = [&](Real t) { return PointAt(t).PowerSlope(); };
  Real best = -1;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const auto& [a, fa] = samples[i];
    const auto& [b, fb] = samples[i + 1];
    if (!(fa.Value > 0 && fb.Value <= 0)) continue;
    const Real t = exact::FindRoot(powerSlope, a, fa, b, fb);
    const CurvePoint p = PointAt(t);
    const Real power = -p.V.Value * p.I.Value;
    figures.Maxima.push_back({exact::Narrowed(p.V.Value), exact::Narrowed(-p.I.Value), exact::Narrowed(power)});
    if (power > best) {
      best = power;
      figures.Pmax = figures.Maxima.back().P;
      figures.Vmp = figures.Maxima.back().V;
      figures.Imp = figures.Maxima.back().Imp;
    }
  }
  figures.FF = exact::Narrowed(best / (isc * voc));
  return figures;
}

OperatingPoint ArraySolver::At(double V) const {
  OperatingPoint point{V, Current(V), {}, {}, {}, {}};
  std::map<int, Real> stringCurrents;  // by distinct string
  for (const Counted& s : circuit_.Strings()) stringCurrents[s.Index] = circuit_.StringCurrent(s.Index, V).Value;
  std::map<std::pair<int, int>, SubstringState> substrings;  // by distinct string and substring
  std::map<std::tuple<int, int, int>, Curved> cells;
  std::map<std::tuple<int, int, int>, std::pair<int, SubstringState>> placed;  // string, module, substring
  for (int row = 0; row < static_cast<int>(table_.Cells.size()); ++row) {
    const int s = circuit_.StringKindOfRow(row);
    const int k = circuit_.SubstringKindOfRow(row);
    const int c = circuit_.CellKindOfRow(row);
    const Real I = stringCurrents.at(s);
    auto sub = substrings.find({s, k});
    if (sub == substrings.end()) sub = substrings.emplace(std::make_pair(s, k), circuit_.Substring(k, I)).first;
    auto cell = cells.find({s, k, c});
    if (cell == cells.end()) cell = cells.emplace(std::make_tuple(s, k, c), circuit_.CellVoltage(c, sub->second.CellCurrent)).first;
    const Real u = sub->second.CellCurrent;
    point.Cells.push_back({exact::Narrowed(cell->second.Value), exact::Narrowed(u), exact::Narrowed(cell->second.Value * u)});
    const ArrayCell& at = table_.Cells[row];
    placed.emplace(std::make_tuple(at.String, at.Module, at.Substring), std::make_pair(s, sub->second));
  }
  std::map<std::pair<int, int>, Real> moduleVoltages;
  std::map<int, Real> stringVoltages;
  for (const auto& [place, state] : placed) {
    const auto [string, module, substring] = place;
    const SubstringState& sub = state.second;
    const Real I = stringCurrents.at(state.first);
    point.Substrings.push_back({string, module, substring, exact::Narrowed(sub.Voltage.Value),
                                exact::Narrowed(sub.CellCurrent), exact::Narrowed(sub.BypassCurrent),
                                -sub.BypassCurrent > ConductingShare * std::fabs(I)});
    moduleVoltages[{string, module}] += sub.Voltage.Value;
    stringVoltages[string] += sub.Voltage.Value;
  }
  std::map<int, int> stringKinds;
  for (int row = 0; row < static_cast<int>(table_.Cells.size()); ++row) {
    stringKinds[table_.Cells[row].String] = circuit_.StringKindOfRow(row);
  }
  for (const auto& [module, v] : moduleVoltages) {
    point.Modules.push_back({module.first, module.second, exact::Narrowed(v),
                             exact::Narrowed(stringCurrents.at(stringKinds.at(module.first)))});
  }
  for (const auto& [string, v] : stringVoltages) {
    point.Strings.push_back({string, exact::Narrowed(v), exact::Narrowed(stringCurrents.at(stringKinds.at(string)))});
  }
  return point;
}

}  // namespace ivcurve::array
