#include "core/exact_junction_voltage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/exact_general.h"
#include "core/exact_root.h"

namespace ivcurve::exact {
namespace {

// Newton steps in double from a start: from a neighbour or from
// JunctionStart a handful reach the estimate's resolution (each doubles the
// correct digits once close); more mean a start far off, left to the
// bracketed search.
constexpr int MaxEstimateSteps = 12;

bool Inside(const JunctionDomain& domain, Real d) { return d > domain.Low && d < domain.High; }

// The root of h(d) = I in double from start by Newton steps, a step that
// would leave the domain cut to half the way to its end; none where they do
// not settle.
std::optional<double> EstimatedRoot(const CellOf<double>& c, double I, double start, const JunctionDomain& domain) {
  const double low = static_cast<double>(domain.Low);
  const double high = static_cast<double>(domain.High);
  double d = start;
  for (int i = 0; i < MaxEstimateSteps; ++i) {
    const JunctionOf<double> j = JunctionAt(c, d);
    const double excess = j.Current - I;
    if (excess == 0) return d;
    double next = d - excess / j.Conductance;
    if (!(next > low)) next = d + (low - d) / 2;
    if (!(next < high)) next = d + (high - d) / 2;
    if (!std::isfinite(next)) return std::nullopt;
    if (std::fabs(next - d) <= Resolution(next)) return next;
    d = next;
  }
  return std::nullopt;
}

}  // namespace

double JunctionStart(const CellOf<double>& c, double I) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const double t = I + c.Iph;
  if (t == 0) return 0;
  const double shunt = c.Gsh > 0 ? t / c.Gsh : (t > 0 ? Infinity : -Infinity);
  if (t > 0) {
    double alone = shunt;
    if (c.I0 > 0) alone = std::min(alone, c.Vt * std::log1p(t / c.I0));
    if (SecondDiodeOn(c)) alone = std::min(alone, c.Vt2 * std::log1p(t / c.I02));
    // The recombination pole bounds the root too: start halfway to it.
    if (RecombinationOn(c) && !(alone < c.NsVbi)) alone = c.NsVbi / 2;
    return std::isfinite(alone) ? alone : 0;
  }
  if (!BreakdownOn(c)) return std::isfinite(shunt) ? shunt : 0;
  // Above NsVbr the breakdown term only adds reverse current: the root lies
  // above the shunt's voltage, and h is concave there, so the steps rise to
  // it. Beyond NsVbr the term a*d*w^-m (a = Abr*Gsh) carries near NsVbr what
  // the shunt's d*Gsh does not: w = (a*NsVbr/(t - NsVbr*Gsh))^(1/m).
  if (shunt > c.NsVbr) return shunt;
  const double w = std::pow(c.Abr * c.Gsh * c.NsVbr / (t - c.NsVbr * c.Gsh), 1 / c.Mbr);
  const double asymptote = c.NsVbr * (1 - std::min(w, 1.0));
  // A current so large that w vanishes in double: halfway, for the steps.
  return asymptote > c.NsVbr ? asymptote : c.NsVbr / 2;
}

Real GeneralJunctionVoltageNear(const Cell& c, Real I, std::optional<Real> start) {
  const JunctionDomain domain = DomainOf(c);
  const CellOf<double> estimated = EstimatedCell(c);
  const double from = start && Inside(domain, *start) ? static_cast<double>(*start)
                                                      : JunctionStart(estimated, static_cast<double>(I));
  if (const std::optional<double> rough = EstimatedRoot(estimated, static_cast<double>(I), from, domain)) {
    const auto carried = [&](Real d) {
      const Junction j = JunctionAt(c, d);
      return Sample{j.Current - I, j.Conductance};
    };
    if (const std::optional<Real> root = FinishedRoot(carried, *rough, domain.Low, domain.High)) return *root;
  }
  return GeneralJunctionVoltage(c, I);
}

}  // namespace ivcurve::exact
