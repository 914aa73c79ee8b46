#include "array/array_circuit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "core/catalogue.h"
#include "core/exact_junction_voltage.h"

namespace ivcurve::array {
namespace {

constexpr Real Infinity = std::numeric_limits<Real>::infinity();
// A current scale for strings without light, A: the doubling search from it
// reaches any current in a few dozen steps.
constexpr Real MinCurrentScale = 1e-9;
// Doublings of the current scale that pass any current an extended number can
// hold (2^16384) from MinCurrentScale (2^-30).
constexpr int MaxScaleDoublings = 16384 + 64;
// The first bracketing step from a predicted current, against the
// prediction's own step.
constexpr Real PredictionMargin = 0.25;

struct Bracket {
  Real Low;
  Real High;
};

// Two currents around f's root, f increasing in the current: 0 and a current
// doubling away from it on the side where f changes sign.
template <typename Function>
Bracket SignChangeFrom0(const Function& f, Real scale, const char* name, double value) {
  const Real at0 = f(0).Value;
  if (at0 == 0) return {0, 0};
  const Real direction = at0 > 0 ? -1 : 1;
  Real near = 0;
  Real far = direction * std::max(scale, MinCurrentScale);
  for (int i = 0; i < MaxScaleDoublings && std::isfinite(far); ++i) {
    const Real at = f(far).Value;
    if ((at > 0) != (at0 > 0) || at == 0) return {std::min(near, far), std::max(near, far)};
    near = far;
    far *= 2;
  }
  exact::Require(false, name, value);
  return {0, 0};
}

using CellKey = std::array<double, CellFieldCount>;

template <typename Key>
int IndexOf(std::map<Key, int>& indices, const Key& key) {
  return indices.try_emplace(key, static_cast<int>(indices.size())).first->second;
}

// The members as distinct indices with their counts, in index order.
std::vector<Counted> Tally(const std::vector<int>& members) {
  std::map<int, long long> counts;
  for (int m : members) ++counts[m];
  std::vector<Counted> tally;
  for (const auto& [index, count] : counts) tally.push_back({index, count});
  return tally;
}

using Tallied = std::vector<std::pair<int, long long>>;

Tallied KeyOf(const std::vector<Counted>& tally) {
  Tallied key;
  for (const Counted& c : tally) key.emplace_back(c.Index, c.Count);
  return key;
}

// The index of the group of these members among the distinct groups, added
// with the largest photocurrent of its members when it is new.
int DistinctGroup(const std::vector<int>& members, std::map<Tallied, int>& indices,
                  std::vector<std::vector<Counted>>& groups, std::vector<Real>& photocurrents,
                  const std::vector<Real>& memberPhotocurrents) {
  const std::vector<Counted> tally = Tally(members);
  const int index = IndexOf(indices, KeyOf(tally));
  if (index == static_cast<int>(groups.size())) {
    groups.push_back(tally);
    Real photocurrent = 0;
    for (const Counted& c : tally) photocurrent = std::max(photocurrent, memberPhotocurrents[c.Index]);
    photocurrents.push_back(photocurrent);
  }
  return index;
}

}  // namespace

ArrayCircuit::ArrayCircuit(const ArrayTable& table, const Bypass& bypass) : bypass_(bypass) {
  CheckBypass(bypass);
  if (bypass.Kind == Bypass::Model::Diode) {
    bypassVt_ = static_cast<Real>(bypass.Diode.n) * BoltzmannConstant * bypass.Diode.T / ElementaryCharge;
  }
  // The cells of each placed substring, and the placed substrings of each string.
  std::map<CellKey, int> cellIndices;
  std::map<std::array<int, 3>, std::vector<int>> placedCells;
  std::map<std::array<int, 3>, std::vector<int>> placedRows;
  for (int row = 0; row < static_cast<int>(table.Cells.size()); ++row) {
    const ArrayCell& cell = table.Cells[row];
    const int index = IndexOf(cellIndices, ValuesOf(CellFieldRows, cell.Cell));
    if (index == static_cast<int>(cells_.size())) cells_.push_back(exact::ValidatedCell(cell.Cell));
    rowCell_.push_back(index);
    const std::array<int, 3> place = {cell.String, cell.Module, cell.Substring};
    placedCells[place].push_back(index);
    placedRows[place].push_back(row);
  }
  std::vector<Real> cellPhotocurrents;
  for (const exact::Cell& c : cells_) cellPhotocurrents.push_back(c.Iph);
  std::map<Tallied, int> substringIndices;
  std::map<int, std::vector<int>> stringMembers;
  rowSubstring_.assign(table.Cells.size(), 0);
  for (const auto& [place, members] : placedCells) {
    const int index = DistinctGroup(members, substringIndices, substrings_, substringPhotocurrent_, cellPhotocurrents);
    for (int row : placedRows.at(place)) rowSubstring_[row] = index;
    stringMembers[place[0]].push_back(index);
  }
  std::map<Tallied, int> stringIndices;
  std::vector<int> arrayMembers;
  std::vector<int> placedString;
  for (const auto& [s, members] : stringMembers) {
    const int index =
        DistinctGroup(members, stringIndices, stringSubstrings_, stringPhotocurrent_, substringPhotocurrent_);
    arrayMembers.push_back(index);
    placedString.push_back(index);
  }
  strings_ = Tally(arrayMembers);
  for (const ArrayCell& cell : table.Cells) rowString_.push_back(placedString[cell.String]);

  lastJunctions_.assign(cells_.size(), std::nullopt);
  kneeCellCurrent_.assign(substrings_.size(), std::numeric_limits<Real>::quiet_NaN());
  lastInversions_.assign(stringSubstrings_.size(), {std::numeric_limits<Real>::quiet_NaN(), 0, 0});
}

Curved ArrayCircuit::CellsVoltage(int k, Real I) const {
  Curved v{0, 0, 0};
  for (const Counted& c : substrings_[k]) {
    const Curved cell = CellVoltage(c.Index, I);
    AddTimes(v, c.Count, cell);
  }
  return v;
}

Real ArrayCircuit::CellsCurrentAt(int k, Real V) const {
  const auto above = [&](Real I) {
    const Curved v = CellsVoltage(k, I);
    return exact::Sample{v.Value - V, v.Slope};
  };
  const Bracket b = SignChangeFrom0(above, substringPhotocurrent_[k], "bypass", static_cast<double>(V));
  return exact::FindRoot(above, b.Low, b.High);
}

// A diode takes over gradually: between a maximum with the substring's cells
// still in charge and one with its bypass open, the substring's voltage
// passes 0, where the diode begins to conduct.
Real ArrayCircuit::KneeVoltage(int) const {
  return bypass_.Kind == Bypass::Model::Clamp ? bypass_.ClampVoltage : 0;
}

Real ArrayCircuit::KneeCellCurrent(int k) const {
  if (std::isnan(kneeCellCurrent_[k])) kneeCellCurrent_[k] = CellsCurrentAt(k, KneeVoltage(k));
  return kneeCellCurrent_[k];
}

bool ArrayCircuit::PastKnee(int k, Real I) const { return CellsVoltage(k, I).Value < KneeVoltage(k); }

Curved ArrayCircuit::CellVoltage(int index, Real I) const {
  const exact::Cell& c = cells_[index];
  if (c.Gsh == 0) {
    const Real beyondPhotocurrent = I + c.Iph;
    if (beyondPhotocurrent <= -c.I0) return {-Infinity, 0, 0};
    if (c.I0 == 0 && beyondPhotocurrent > 0) return {Infinity, 0, 0};
  }
  // The general cell starts from its last solution, a few Newton steps away
  // along the string's current; the single diode keeps its bracket.
  const Real d = exact::IsSingleDiode(c) ? exact::JunctionVoltage(c, I)
                                         : exact::GeneralJunctionVoltageNear(c, I, lastJunctions_[index]);
  lastJunctions_[index] = d;
  const exact::Junction j = exact::JunctionAt(c, d);
  // d is the inverse of the junction current h: d' = 1/h', d'' = -h''/h'^3.
  const Real slope = 1 / j.Conductance;
  return {d + I * c.Rs, c.Rs + slope, -j.ConductanceSlope * slope * slope * slope};
}

Real ArrayCircuit::BypassCurrent(Real V) const { return -bypass_.Diode.I0 * std::expm1(-V / bypassVt_); }

SubstringState ArrayCircuit::Substring(int k, Real I) const {
  if (bypass_.Kind == Bypass::Model::Diode) return DiodeBypassed(k, I);
  const Curved v = CellsVoltage(k, I);
  if (v.Value < bypass_.ClampVoltage) {
    // The clamp holds the cells at their knee and carries the rest.
    const Real knee = KneeCellCurrent(k);
    return {{bypass_.ClampVoltage, 0, 0}, knee, I - knee};
  }
  return {v, I, 0};
}

// The cells carry u and the diode the rest, I = u + Ib(v(u)), which grows with
// u: the root lies between I and I - I0 when v(I) >= 0 (the diode then carries
// between 0 and I0), else between I and the current at which v is 0.
SubstringState ArrayCircuit::DiodeBypassed(int k, Real I) const {
  const Real I0 = bypass_.Diode.I0;
  const auto cells = [&](Real u) { return CellsVoltage(k, u); };
  const auto residual = [&](Real u) {
    const Curved v = cells(u);
    const Real conductance = I0 / bypassVt_ * std::exp(-v.Value / bypassVt_);
    return exact::Sample{u + BypassCurrent(v.Value) - I, 1 + conductance * v.Slope};
  };
  // A diode's knee is where the cells sum to 0.
  const Real other = cells(I).Value >= 0 ? I - I0 : KneeCellCurrent(k);
  const Real u = exact::FindRoot(residual, std::min(I, other), std::max(I, other));
  const Curved v = cells(u);
  const Real g = I0 / bypassVt_ * std::exp(-v.Value / bypassVt_);  // the diode's conductance, dIb/dV
  const Real gSlope = -g / bypassVt_;
  // I(u) = u + Ib(v(u)): dI/du = a, and V(I) = v(u(I)).
  const Real a = 1 + g * v.Slope;
  const Real aSlope = gSlope * v.Slope * v.Slope + g * v.Bend;
  return {{v.Value, v.Slope / a, (v.Bend * a - v.Slope * aSlope) / (a * a * a)}, u, I - u};
}

Real ArrayCircuit::KneeCurrent(int k) const {
  if (bypass_.Kind == Bypass::Model::Clamp) return KneeCellCurrent(k);
  return KneeCellCurrent(k) + BypassCurrent(KneeVoltage(k));
}

Curved ArrayCircuit::StringVoltage(int s, Real I) const {
  Curved v{0, 0, 0};
  if (bypass_.Kind == Bypass::Model::Diode) {
    for (const Counted& k : stringSubstrings_[s]) {
      const Curved sub = Substring(k.Index, I).Voltage;
      AddTimes(v, k.Count, sub);
    }
    return v;
  }
  // Behind a clamp, every substring that is not clamped carries the string's
  // current through its cells: each distinct cell's voltage is solved once.
  std::vector<Curved> cellVoltages(cells_.size());
  std::vector<char> solved(cells_.size(), 0);
  for (const Counted& k : stringSubstrings_[s]) {
    // A knee already solved spares the cells of a clamped substring.
    if (I <= kneeCellCurrent_[k.Index]) {
      v.Value += k.Count * Real{bypass_.ClampVoltage};
      continue;
    }
    Curved sub{0, 0, 0};
    for (const Counted& c : substrings_[k.Index]) {
      if (!solved[c.Index]) {
        cellVoltages[c.Index] = CellVoltage(c.Index, I);
        solved[c.Index] = 1;
      }
      const Curved& cell = cellVoltages[c.Index];
      AddTimes(sub, c.Count, cell);
    }
    if (sub.Value < bypass_.ClampVoltage) sub = {bypass_.ClampVoltage, 0, 0};
    AddTimes(v, k.Count, sub);
  }
  return v;
}

Real ArrayCircuit::LowestVoltage(int s) const {
  if (bypass_.Kind == Bypass::Model::Diode) return -Infinity;
  // Every substring clamped: the string holds this voltage at any larger reverse current.
  Real lowest = 0;
  for (const Counted& k : stringSubstrings_[s]) lowest += k.Count * Real{bypass_.ClampVoltage};
  return lowest;
}

Curved ArrayCircuit::StringCurrent(int s, Real V) const {
  exact::Require(V > LowestVoltage(s), "V", static_cast<double>(V));
  const auto above = [&](Real I) {
    const Curved v = StringVoltage(s, I);
    return exact::Sample{v.Value - V, v.Slope};
  };
  // From where the string's last solve predicts the current (a Newton step
  // from there), a few steps away along a curve; at or below short circuit
  // from its photocurrent, where the curve is nearly straight and Newton's
  // steps close in (from 0 they meet the bend of the open circuit and the
  // knees); else bracketed from 0.
  const LastInversion& last = lastInversions_[s];
  std::optional<Real> root;
  if (std::isfinite(last.V) && last.Slope > 0) {
    const Real step = (V - last.V) / last.Slope;
    const Real scale = std::max(std::fabs(step) * PredictionMargin, exact::Resolution(last.I));
    root = exact::RisingRoot(above, -Infinity, Infinity, last.I + step, scale);
  } else if (V <= 0) {
    const Real photocurrent = stringPhotocurrent_[s];
    root = exact::RisingRoot(above, -Infinity, Infinity, -photocurrent,
                             std::max(photocurrent, MinCurrentScale) * PredictionMargin);
  }
  if (!root) {
    const Bracket b = SignChangeFrom0(above, stringPhotocurrent_[s], "V", static_cast<double>(V));
    root = exact::FindRoot(above, b.Low, b.High);
  }
  const Real I = *root;
  // I(V) is the inverse of V(I): I' = 1/V', I'' = -V''/V'^3.
  const Curved v = StringVoltage(s, I);
  lastInversions_[s] = {V, I, v.Slope};
  const Real slope = 1 / v.Slope;
  return {I, slope, -v.Bend * slope * slope * slope};
}

}  // namespace ivcurve::array
