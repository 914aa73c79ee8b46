#include "core/exact_fast_current.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/exact_exp.h"
#include "core/exact_general_fast.h"
#include "core/exact_points.h"
#include "core/exact_rounding.h"

namespace ivcurve::exact {
namespace {

// The relative error at which the double Newton steps stop, well below a
// double's resolution, so that one extended step finishes.
constexpr double DoubleErrorTolerance = 0x1p-60;
// Double Newton steps before the extended ones take over whatever was reached.
constexpr int MaxDoubleSteps = 12;
// Extended Newton steps allowed to bring the curvature error below the noise.
constexpr int MaxExtendedSteps = 4;
// The unit roundoffs of the extended format and of double.
constexpr Real Roundoff = std::numeric_limits<Real>::epsilon() / 2;
constexpr double DoubleRoundoff = std::numeric_limits<double>::epsilon() / 2;
// The roundings of a step: the slope's reciprocal in double and the product,
// with slack.
constexpr double StepRoundoffs = 8;
// The slack on the whole error bound of one evaluation of the residual.
constexpr double NoiseSlack = 2;
// The Taylor bound on a Newton step's own error holds while the step moves the
// junction voltage by no more than this many thermal voltages (the curvature
// then grows by at most e^(1/8) across the step).
constexpr double MaxStepInThermalVoltages = 0.125;
// The rounding is decided from the estimate only while its uncertainty is at
// most this fraction of the gap between neighbouring doubles: then at most one
// rounding boundary lies within the noise, and its computed residual alone
// decides it.
constexpr double MaxUncertaintyInUlps = 0.25;

// The residual R(I) = h(V - I*Rs) - I, which falls through zero at the cell
// current: its value in extended precision; in double, what only steers the
// steps or bounds their errors: the reciprocal of its slope's magnitude
// 1/|dR/dI| = 1/(1 + Rs*g), its curvature d2R/dI2, the junction conductance g
// and its slope g', and a bound on the rounding error of the value.
struct Residual {
  Real Value;
  double InverseSpread;
  double Curvature;
  double Conductance;
  double ConductanceSlope;
  double Noise;
};

// The noise bound, with u the unit roundoff and D = I0*exp(x), x = d/Vt:
// I*Rs and V - I*Rs are off by u*(|I|*Rs + |d|) together, which reaches the
// residual through the conductance g; the product with 1/Vt and the rounding
// of 1/Vt add u*|x| each, which the diode current turns into u*D*|x|;
// ExtendedExpm1 errs by Expm1Roundoffs*u*(D + I0)/I0, the product with I0 by
// u*(D + I0), the other products by u each, and each of the three sums by u
// times the sum of all magnitudes. In double the bound's own
// rounding is swamped by NoiseSlack. Inlined, as Refined and CertainlyRounded
// are: an extended value handed across a call goes through memory, which
// costs the x87 unit about as much as the arithmetic.
[[gnu::always_inline]] inline Residual ResidualAt(const FastCell& f, Real V, Real I) {
  const Cell& c = f.ExtendedCell;
  const Real d = V - I * f.Rs;  // Rs is a double: no extended copy to keep
  const Real x = d * f.InverseVt;
  const Exponential exponential = ExtendedExpm1(x);
  const Real grown = exponential.LessOne;
  const double diodeScale = f.I0 * exponential.Value;  // I0*exp(x)
  const double diodeConductance = diodeScale * f.InverseVtDouble;
  const double conductance = diodeConductance + f.Gsh;
  const double conductanceSlope = diodeConductance * f.InverseVtDouble;
  const double diode = diodeScale + f.I0;  // at least the diode current's magnitude
  const double junction = std::fabs(static_cast<double>(d));
  const double current = std::fabs(static_cast<double>(I));
  const double shunt = junction * f.Gsh;
  const double magnitudes = diode + f.Iph + shunt + current;
  const double roundoffs = (Expm1Roundoffs + 1) * diode + 3 * magnitudes + 2 * shunt +
                           conductance * (current * f.Rs + junction) + 2 * diode * std::fabs(static_cast<double>(x));
  return Residual{c.I0 * grown + ((d * c.Gsh - c.Iph) - I),  // the exponential, ready last, joins last
                  1 / (1 + f.Rs * conductance),
                  f.Rs * f.Rs * conductanceSlope,
                  conductance,
                  conductanceSlope,
                  NoiseSlack * static_cast<double>(Roundoff) * roundoffs};
}

// A start from the explicit solution of the equation through Lambert's W:
// with a = 1 + Rs/Rsh and L = (V/Rsh - Iph - I0)/a, the current is
// L + (Vt/Rs)*W(theta), log(theta) = log(Rs*I0/(a*Vt)) + (V - L*Rs)/Vt.
// W is taken from its logarithm, so that theta may lie far beyond the double
// range: Winitzki's approximation, then Newton steps on w + log(w) = log(theta).
double LambertStart(const FastCell& c, double V) {
  constexpr double LogOfHuge = 36;  // log1p(theta) equals log(theta) in double beyond this
  constexpr int WSteps = 2;
  const double a = 1 + c.Rs * c.Gsh;
  const double linear = (V * c.Gsh - c.Iph - c.I0) / a;
  const double logTheta = c.LambertLogScale + (V - linear * c.Rs) / c.Vt;
  const double lnOnePlus = logTheta > LogOfHuge ? logTheta : std::log1p(std::exp(logTheta));
  double w = lnOnePlus * (1 - std::log1p(lnOnePlus) / (2 + lnOnePlus));
  for (int i = 0; i < WSteps && w > 0; ++i) w -= (w + std::log(w) - logTheta) * w / (w + 1);
  const double start = linear + c.Vt / c.Rs * w;
  return std::isfinite(start) ? start : linear;
}

}  // namespace

double DoubleNewton(const FastCell& c, double V, double start) {
  double I = start;
  for (int i = 0; i < MaxDoubleSteps; ++i) {
    const double d = V - I * c.Rs;
    const double grownPlusOne = std::exp(d * c.InverseVtDouble);
    const double diodeConductance = c.I0 * grownPlusOne * c.InverseVtDouble;
    const double value = c.I0 * (grownPlusOne - 1) - c.Iph + d * c.Gsh - I;
    const double slope = 1 + c.Rs * (diodeConductance + c.Gsh);
    const double step = value / slope;
    I += step;
    const double curvature = c.Rs * c.Rs * diodeConductance * c.InverseVtDouble;
    // Also ends on a NaN.
    if (!(curvature * step * step > 2 * DoubleErrorTolerance * slope * std::fabs(I))) break;
  }
  return I;
}

namespace {

// Extended Newton steps from candidate until a step's own errors lie below the
// rounding noise N/|R'| of the residual. For the root rho, Taylor's theorem
// gives
//   0 = R(I) + R'(I)*(rho - I) + R''(xi)*(rho - I)^2/2,
// so rho lies within R''*step^2/|R'| of I + step (the factor 2 of slack covers
// the growth of R'' across a step of at most an eighth of a thermal voltage),
// which the step keeps below N/|R'|. R(I) is known to within N, which moves
// rho by N/|R'|; the rounding of the step is kept below N/|R'| too, and the
// sum adds a unit roundoff. The midpoint test of CertainlyRounded may be off by
// another N/|R'|. The bound 4N/|R'| + 2u|I| does not depend on the path by
// which the steps came, only on the point where they end.
[[gnu::always_inline]] inline std::optional<Estimate> Refined(const FastCell& f, Real V, Real candidate) {
  Real I = candidate;
  for (int i = 0; i < MaxExtendedSteps; ++i) {
    const Residual r = ResidualAt(f, V, I);
    const Real extendedStep = r.Value * r.InverseSpread;
    const Real next = I + extendedStep;
    const double step = static_cast<double>(extendedStep);
    const double curvatureError = r.Curvature * step * step * r.InverseSpread;
    const double noiseError = r.Noise * r.InverseSpread;
    // A finite double step keeps a finite I within the extended range, and
    // from an I that is not finite the step is not finite either.
    if (!std::isfinite(step) || !std::isfinite(curvatureError) || !std::isfinite(noiseError)) return std::nullopt;
    if (curvatureError <= noiseError && StepRoundoffs * DoubleRoundoff * std::fabs(step) <= noiseError &&
        f.Rs * std::fabs(step) <= MaxStepInThermalVoltages * f.Vt) {
      const double cube = r.InverseSpread * r.InverseSpread * r.InverseSpread;
      const double sumRounding = 2 * static_cast<double>(Roundoff * std::fabs(next));
      return Estimate{next, 4 * noiseError + sumRounding, r.Conductance * r.InverseSpread, r.ConductanceSlope * cube};
    }
    I = next;
  }
  return std::nullopt;
}

// Whether the fast path serves the cell: a saturation current below the
// normal doubles would vanish from the slope and the noise bound, which are
// worked out in double; its steps know the single diode only.
bool FastPathServes(const FastCell& f) {
  return f.SingleDiode && f.Rs != 0 && f.I0 >= std::numeric_limits<double>::min();
}

}  // namespace

// The extended numbers have 64 bits, so each is its double plus a double. The
// reciprocal of Vt = vh + vl: q = 1/vh in double, then one Newton step
// q + q*(1 - Vt*q), with vh*q as an exact pair and 1 - vh*q exact (it lies
// within 2^-53 of 1). |1 - Vt*q| < 1.5u (u = 2^-53), so the step leaves
// q*(1 - Vt*q)^2 < 2.25u^2*q; the miss and the correction round by under
// 1.5u^2*q each: within 8 * 2^-106 of 1/Vt.
FastCell::PairTerms FastCell::PairTermsOf(const FastCell& f) {
  const Cell& c = f.ExtendedCell;
  const auto low = [](Real x) { return static_cast<double>(x - static_cast<double>(x)); };
  const double vh = static_cast<double>(c.Vt);
  const double vl = low(c.Vt);
  const double q = 1 / vh;
  const double product = vh * q;
  const double productError = std::fma(vh, q, -product);
  const double miss = ((1 - product) - productError) - vl * q;
  const double correction = q * miss;
  const double high = q + correction;
  return PairTerms{low(c.Iph), low(c.I0), low(c.Gsh), high, correction - (high - q), FastPathServes(f) ? 1.0 : 0.0};
}

std::optional<Estimate> FastEstimate(const FastCell& f, Real V, std::optional<Start> start) {
  if (!FastPathServes(f)) return std::nullopt;
  const double voltage = static_cast<double>(V);
  return Refined(f, V, DoubleNewton(f, voltage, start ? start->Current : LambertStart(f, voltage)));
}

namespace {

// Whether the root lies above the rounding boundary: the sign of the residual
// there. Rarely wanted, so kept out of the inlined path.
[[gnu::noinline]] bool RootAbove(const FastCell& f, Real V, Real boundary) {
  return ResidualAt(f, V, boundary).Value > 0;
}

// The double nearest the root, decided from the estimate e, or none where its
// uncertainty spans more than a quarter of the gap between doubles (or the
// current is no normal double). If no rounding boundary (midpoint between
// neighbouring doubles) lies within the uncertainty, the estimate rounds as
// the root does; if one does, the sign of the residual computed at that
// boundary says on which side the root lies. That sign is a function of the
// boundary alone, and where the estimate is farther than its uncertainty from
// the boundary, the root is farther than the noise of the residual from it, so
// the computed sign is the true one. Either way the result does not depend on
// where the steps started.
// With decideBoundaries false, an estimate whose uncertainty spans a boundary
// gives none: the rounding is then left to the certified point, which knows
// the residual far more finely than its sign at the boundary.
[[gnu::always_inline]] inline std::optional<double> CertainlyRounded(const FastCell& f, Real V, const Estimate& e,
                                                                     bool decideBoundaries) {
  const Real x = e.Current;
  const double nearest = static_cast<double>(x);
  // Above twice the smallest normal double the gap below a power of two is
  // half the one above it, which GapsAround assumes; below the largest the
  // neighbour above is finite.
  if (!(std::fabs(nearest) >= 2 * std::numeric_limits<double>::min() &&
        std::fabs(nearest) < std::numeric_limits<double>::max())) {
    return std::nullopt;
  }
  const Gaps gaps = GapsAround(nearest);
  if (!(e.Uncertainty <= MaxUncertaintyInUlps * std::min(gaps.Below, gaps.Above))) return std::nullopt;
  const double offset = static_cast<double>(x - nearest);  // exact in extended: x and nearest are close
  const bool nearBelow = offset + gaps.Below / 2 <= e.Uncertainty;
  const bool nearAbove = gaps.Above / 2 - offset <= e.Uncertainty;
  if ((nearBelow || nearAbove) && !decideBoundaries) return std::nullopt;
  if (nearBelow) {
    return RootAbove(f, V, nearest - static_cast<Real>(gaps.Below) / 2) ? nearest : nearest - gaps.Below;
  }
  if (nearAbove) {
    return RootAbove(f, V, nearest + static_cast<Real>(gaps.Above) / 2) ? nearest + gaps.Above : nearest;
  }
  return nearest;
}

// The estimate from start into e, and its certain rounding or none.
[[gnu::always_inline]] inline std::optional<double> CertainFrom(const FastCell& f, Real V,
                                                                std::optional<Start> start,
                                                                std::optional<Estimate>& e, bool decideBoundaries) {
  e = FastEstimate(f, V, start);
  if (!e) return std::nullopt;
  return CertainlyRounded(f, V, *e, decideBoundaries);
}

}  // namespace

namespace {

// The certified point at V (exact_points.h), for a voltage that is a double.
std::optional<Solution> CertifiedCurrent(const FastCell& f, Real V) {
  const double voltage = static_cast<double>(V);
  if (f.Pairs.Served == 0 || voltage != V) return std::nullopt;
  const FastCell* cell = &f;
  CertifiedPoint p;
  CertifyCurrents(&cell, &voltage, 1, &p);
  if (!p.Certain) return std::nullopt;
  const Real current = static_cast<Real>(p.Rounded) + p.Offset;
  return Solution{p.Rounded, Estimate{current, p.Uncertainty + static_cast<double>(Roundoff * std::fabs(current)),
                                      p.Slope, p.Curvature},
                  true};
}

// SolvedCurrent's steps in extended precision: from start, then from the
// Lambert start; with decideBoundaries false only a rounding that no
// boundary lies near, and none where the estimates leave it open.
std::optional<Solution> SteppedCurrent(const FastCell& f, Real V, std::optional<Start> start,
                                        bool decideBoundaries) {
  std::optional<Estimate> e;
  if (start) {
    if (const std::optional<double> r = CertainFrom(f, V, start, e, decideBoundaries)) return Solution{*r, e, true};
  }
  if (const std::optional<double> r = CertainFrom(f, V, std::nullopt, e, decideBoundaries)) {
    return Solution{*r, e, true};
  }
  if (!decideBoundaries) return std::nullopt;
  if (e) return Solution{Narrowed(e->Current), e, false};
  return std::nullopt;
}

// SolvedCurrent where the certified point is not certain.
Solution UncertifiedCurrent(const FastCell& f, Real V, std::optional<Start> start) {
  if (const std::optional<Solution> s = SteppedCurrent(f, V, start, true)) return *s;
  if (!f.SingleDiode) return Solution{RoundedGeneralCurrent(f.ExtendedCell, V).Current, std::nullopt, false};
  return Solution{Narrowed(BracketedCurrent(f.ExtendedCell, V)), std::nullopt, false};
}

}  // namespace

// A lone point takes the extended steps first, as they cost less than the
// lanes for one point; where they leave a boundary near, the certified point
// decides, and only where neither settles the rounding do the boundaries'
// signs. Any certain answer is the double nearest the root, so a curve that
// certifies its points first gives the same bits.
Solution SolvedCurrent(const FastCell& f, Real V, std::optional<Start> start) {
  if (const std::optional<Solution> s = SteppedCurrent(f, V, start, false)) return *s;
  if (const std::optional<Solution> certified = CertifiedCurrent(f, V)) return *certified;
  return UncertifiedCurrent(f, V, start);
}

void TraceCurrents(const FastCell& f, const std::vector<double>& voltages,
                   const std::function<void(double V, double I)>& sink) {
  if (!f.SingleDiode) return TraceGeneralCurrents(f.ExtendedCell, voltages, sink);
  TraceCertified(f, voltages, "V", CertifyCurrents,
                 [&](double V) { return UncertifiedCurrent(f, V, std::nullopt).Current; }, sink);
}

// For x = d/Vt >= 0, e^x is at least 1, so the error of ExtendedExpm1, within
// Expm1Roundoffs*u*(e^x + 1), is within 2*Expm1Roundoffs*u of e^x, and adding
// the one back rounds by one u more; below 0 that error would swamp e^x.
Junction FastJunctionAt(const FastCell& f, Real d) {
  const Cell& c = f.ExtendedCell;
  if (!(d >= 0) || c.I0 == 0) return JunctionAt(c, d);
  const Real grown = ExtendedExpm1(d * f.InverseVt).LessOne;
  const Real diodeConductance = c.I0 * (grown + 1) * f.InverseVt;
  return Junction{c.I0 * grown - c.Iph + d * c.Gsh, diodeConductance + c.Gsh, diodeConductance * f.InverseVt};
}

Real ExtendedCurrent(const Cell& c, Real V, const std::optional<Estimate>& e) {
  return e ? e->Current : BracketedCurrent(c, V);
}

}  // namespace ivcurve::exact
