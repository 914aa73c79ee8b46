#pragma once

// The array as a circuit of distinct parts: identical cells, substrings and
// strings are each solved once, and a part is its distinct members times their
// counts. A series chain shares one current, so a substring's voltage at a
// current is the sum of its cells' voltages there, held up by the bypass; a
// string's is the sum of its substrings'. Strings in parallel share one
// voltage and add their currents.
//
// A circuit solves what it needs when first asked and keeps it, so it serves
// one thread at a time; every answer depends on the table alone, never on the
// order of the questions. Everything is in extended precision; a voltage comes with its first two
// derivatives against the current, so that the figures' roots are found by
// the exact solver's Newton steps.

#include <optional>
#include <vector>

#include "array/array_table.h"
#include "array/bypass.h"
#include "core/exact_root.h"

namespace ivcurve::array {

using exact::Real;

// A value and its first two derivatives along a curve's parameter.
struct Curved {
  Real Value;
  Real Slope;
  Real Bend;
};

// sum += count * c, for sums of parts in series or in parallel.
inline void AddTimes(Curved& sum, Real count, const Curved& c) {
  sum.Value += count * c.Value;
  sum.Slope += count * c.Slope;
  sum.Bend += count * c.Bend;
}

// Where a substring sits at a string current: its voltage (with derivatives
// against the string current), the current its cells carry and what the
// bypass diode carries.
struct SubstringState {
  Curved Voltage;
  Real CellCurrent;
  Real BypassCurrent;
};

// A distinct member and how many times its parent holds it.
struct Counted {
  int Index;
  long long Count;
};

class ArrayCircuit {
 public:
  ArrayCircuit(const ArrayTable& table, const Bypass& bypass);

  // The voltage of distinct cell c at current I, with dV/dI and d2V/dI2;
  // -infinity where the cell cannot carry I (no shunt, reverse beyond its
  // saturation current) and +infinity forward where it has no diode either.
  Curved CellVoltage(int c, Real I) const;
  SubstringState Substring(int k, Real I) const;
  Curved StringVoltage(int s, Real I) const;
  // The voltage below which string s carries no current: every substring
  // clamped (-infinity for a diode bypass).
  Real LowestVoltage(int s) const;
  // The current of distinct string s at voltage V, with dI/dV and d2I/dV2.
  // Raises EInvalidParameter naming V where no current gives V (below the
  // string's clamped voltage).
  Curved StringCurrent(int s, Real V) const;

  // The knee voltage of distinct substring k, where its bypass takes over:
  // the clamp voltage, or 0 for a diode.
  Real KneeVoltage(int k) const;
  // Whether substring k's cells sum to less than the knee voltage at current I.
  bool PastKnee(int k, Real I) const;
  // The string current at which substring k's cells reach the knee voltage.
  Real KneeCurrent(int k) const;
  // The current substring k's cells carry at the knee (the clamp's cells
  // carry it however much more the string draws).
  Real KneeCellCurrent(int k) const;

  const std::vector<Counted>& Strings() const { return strings_; }
  const std::vector<std::vector<Counted>>& StringSubstrings() const { return stringSubstrings_; }
  // The largest photocurrent of a string's cells: a current scale.
  Real StringPhotocurrent(int s) const { return stringPhotocurrent_[s]; }
  int CellKindOfRow(int row) const { return rowCell_[row]; }
  int SubstringKindOfRow(int row) const { return rowSubstring_[row]; }
  int StringKindOfRow(int row) const { return rowString_[row]; }
  int DistinctCellCount() const { return static_cast<int>(cells_.size()); }
  int DistinctSubstringCount() const { return static_cast<int>(substrings_.size()); }

 private:
  Real BypassCurrent(Real V) const;
  Curved CellsVoltage(int k, Real I) const;  // the sum of substring k's cells at I
  Real CellsCurrentAt(int k, Real V) const;  // the current at which they sum to V
  SubstringState DiodeBypassed(int k, Real I) const;

  Bypass bypass_;
  Real bypassVt_ = 0;
  std::vector<exact::Cell> cells_;
  std::vector<std::vector<Counted>> substrings_;  // distinct cells of each distinct substring
  std::vector<Real> substringPhotocurrent_;       // the largest of its cells'
  // Each distinct cell's last junction voltage, where its next solve starts:
  // the root is the same to extended rounding from any start.
  mutable std::vector<std::optional<Real>> lastJunctions_;
  // Solved when first needed (NaN before): most substrings never reach their knee.
  mutable std::vector<Real> kneeCellCurrent_;
  // Each distinct string's last inversion, where the next one starts: the
  // root is the same to extended rounding from any start.
  struct LastInversion {
    Real V;
    Real I;
    Real Slope;  // dV/dI there
  };
  mutable std::vector<LastInversion> lastInversions_;
  std::vector<std::vector<Counted>> stringSubstrings_;
  std::vector<Real> stringPhotocurrent_;
  std::vector<Counted> strings_;  // distinct strings of the array
  std::vector<int> rowCell_, rowSubstring_, rowString_;
};

}  // namespace ivcurve::array
