#include "core/exact_junction_voltage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/exact_general.h"
#include "core/exact_root.h"

namespace ivcurve::exact {
namespace {

// Newton steps in double from a start: from a neighbour or from
// JunctionSearchOf's start a handful reach the estimate's resolution (each
// doubles the correct digits once close), a start on the far side of a bend
// a few halvings more; more mean a start far off, left to the bracketed
// search.
constexpr int MaxEstimateSteps = 16;

// The root of h(d) = I in double from start by Newton steps, a step that
// would leave the search's range cut to half the way to its end; none where
// they do not settle.
std::optional<double> EstimatedRoot(const CellOf<double>& c, double I, double start, const JunctionSearch& search) {
  double d = start;
  for (int i = 0; i < MaxEstimateSteps; ++i) {
    const JunctionOf<double> j = JunctionAt(c, d);
    const double excess = j.Current - I;
    if (excess == 0) return d;
    double next = d - excess / j.Conductance;
    if (!(next > search.Low)) next = d + (search.Low - d) / 2;
    if (!(next < search.High)) next = d + (search.High - d) / 2;
    if (!std::isfinite(next)) return std::nullopt;
    if (std::fabs(next - d) <= Resolution(next)) return next;
    d = next;
  }
  return std::nullopt;
}

}  // namespace

JunctionSearch JunctionSearchOf(const CellOf<double>& c, double I) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const double low = BreakdownOn(c) ? c.NsVbr : -Infinity;
  const double high = RecombinationOn(c) ? c.NsVbi : Infinity;
  const double t = I + c.Iph;
  // Inside the domain and finite, for the steps to start from.
  const auto within = [&](double d) { return d > low && d < high ? d : std::isfinite(high) ? high / 2 : 0; };
  if (RecombinationOn(c) || t == 0) return {low, high, within(0)};
  const double shunt = c.Gsh > 0 ? t / c.Gsh : (t > 0 ? Infinity : -Infinity);
  if (t > 0) {
    double alone = shunt;
    if (c.I0 > 0) alone = std::min(alone, c.Vt * std::log1p(t / c.I0));
    if (SecondDiodeOn(c)) alone = std::min(alone, c.Vt2 * std::log1p(t / c.I02));
    return {0, alone, within(alone)};
  }
  if (shunt > low) return {shunt, 0, shunt};
  // Near NsVbr the breakdown term a*d*w^-m (a = Abr*Gsh) carries what the
  // shunt's d*Gsh does not: w = (a*NsVbr/(t - NsVbr*Gsh))^(1/m).
  const double w = std::pow(c.Abr * c.Gsh * c.NsVbr / (t - c.NsVbr * c.Gsh), 1 / c.Mbr);
  // A current so large that w vanishes in double: halfway, for the steps.
  const double asymptote = c.NsVbr * (1 - std::min(w, 1.0));
  return {low, 0, asymptote > low ? asymptote : low / 2};
}

Real GeneralJunctionVoltageNear(const Cell& c, Real I, std::optional<Real> start) {
  const CellOf<double> estimated = EstimatedCell(c);
  const JunctionSearch search = JunctionSearchOf(estimated, static_cast<double>(I));
  const double from = start && *start > search.Low && *start < search.High ? static_cast<double>(*start) : search.Start;
  if (const std::optional<double> rough = EstimatedRoot(estimated, static_cast<double>(I), from, search)) {
    const auto carried = [&](Real d) {
      const Junction j = JunctionAt(c, d);
      return Sample{j.Current - I, j.Conductance};
    };
    const JunctionDomain domain = DomainOf(c);
    if (const std::optional<Real> root = FinishedRoot(carried, *rough, domain.Low, domain.High)) return *root;
  }
  return GeneralJunctionVoltage(c, I);
}

}  // namespace ivcurve::exact
