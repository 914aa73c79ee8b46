#include "core/exact_fast_voltage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/exact_exp.h"
#include "core/exact_points.h"
#include "core/exact_rounding.h"

namespace ivcurve::exact {
namespace {

// The unit roundoffs of the extended format and of double.
constexpr Real Roundoff = std::numeric_limits<Real>::epsilon() / 2;
constexpr double DoubleRoundoff = std::numeric_limits<double>::epsilon() / 2;
// Double Newton steps before the start counts as lost to the bracketed path.
constexpr int MaxDoubleSteps = 64;
// The double steps stop once the Taylor bound on what is left after a step,
// h''*step^2/(2h'), is below this many thermal voltages: far inside the
// reach of the extended step, which settles from some 2^-30 of them.
constexpr double DoubleReachInThermalVoltages = 0x1p-36;
// Extended Newton steps allowed to bring the curvature error below the noise.
constexpr int MaxExtendedSteps = 4;
// The roundings of the step through the conductance in double: e^x within
// ValueRoundoffs units of double, three products and a sum, with slack.
constexpr double StepRoundoffs = 16;
// The slack on the whole error bound of one evaluation of the residual.
constexpr double NoiseSlack = 2;
// The Taylor bound on a Newton step's own error takes h'' at the step's
// start while the step moves d up by no more than this many thermal voltages
// (h'' then grows by at most e^(1/8) across the step, within the bound's
// factor 2).
constexpr double MaxStepInThermalVoltages = 0.125;

// Whether the fast path serves the cell: the single diode (its steps know no
// further term), with a saturation current that stays a normal double in the
// conductance and the noise bound.
bool FastVoltageServes(const FastCell& f) { return f.SingleDiode && f.I0 >= std::numeric_limits<double>::min(); }

// The start: of the two bounds of the bracketed path, the
// voltage at which the diode alone, or the shunt alone, carries t = I + Iph,
// the one nearer the root. h - I is convex and rising in d, and above the
// root at both bounds for t > 0, below for t < 0, so that Newton falls to the
// root from the nearer, or overshoots once and then falls.
double BoundStart(const FastCell& f, double I) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const double t = I + f.Iph;
  const double diode = t > -f.I0 ? f.Vt * std::log1p(t / f.I0) : -Infinity;
  const double shunt = f.Gsh > 0 ? t / f.Gsh : (t > 0 ? Infinity : -Infinity);
  return t > 0 ? std::min(diode, shunt) : std::max(diode, shunt);
}

// Newton steps in double on h(d) = I; NaN where they do not settle.
double DoubleJunction(const FastCell& f, double I, double d) {
  const double carried = I + f.Iph;
  for (int i = 0; i < MaxDoubleSteps; ++i) {
    const double grown = std::exp(d * f.InverseVtDouble);
    const double diodeConductance = f.I0 * grown * f.InverseVtDouble;
    const double conductance = diodeConductance + f.Gsh;
    const double step = (f.I0 * (grown - 1) + d * f.Gsh - carried) / conductance;
    d -= step;
    // Also ends on a NaN.
    if (!(diodeConductance * f.InverseVtDouble * step * step > 2 * DoubleReachInThermalVoltages * f.Vt * conductance)) {
      return std::isfinite(d) ? d : std::numeric_limits<double>::quiet_NaN();
    }
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// Error-free transformations in extended precision: a + b and a*b as the
// rounded result and the exact error, so that the shunt's part of the
// residual, d*Gsh - Iph - I, comes out to twice the extended precision.
// Where the shunt carries the current, the root d moves by the residual's
// error over the conductance Gsh, which a single rounding of terms the size of
// Iph would make larger than the gaps between the doubles around V.
struct Pair {
  Real High;
  Real Low;
};

Pair TwoSum(Real a, Real b) {
  const Real sum = a + b;
  const Real bPart = sum - a;
  return Pair{sum, (a - (sum - bPart)) + (b - bPart)};
}

// Dekker's product: each factor split into halves of 32 bits, whose products
// are exact in the 64-bit significand.
Pair TwoProduct(Real a, Real b) {
  constexpr Real Splitter = 0x1p32L + 1;
  const auto split = [](Real x) {
    const Real scaled = Splitter * x;
    const Real high = scaled - (scaled - x);
    return Pair{high, x - high};
  };
  const Real product = a * b;
  const Pair x = split(a);
  const Pair y = split(b);
  return Pair{product, ((x.High * y.High - product) + x.High * y.Low + x.Low * y.High) + x.Low * y.Low};
}

// The residual r(d) = h(d) - I at d + dLow (dLow below a unit of d in its
// last place), with the conductances there and a bound on the error of the
// computed value. It is formed as
//   r = (I0*expm1(d/Vt) + g*dLow + low part of the shunt's) + high part,
// the shunt's part d*Gsh - (Iph + I) from the exact pieces of TwoSum and
// TwoProduct. With u the unit roundoff and D = I0*e^(d/Vt), it rounds: d/Vt
// by 2u|x| (the product and the rounding of 1/Vt), which the diode turns into
// 2u*D*|x|; ExtendedExpm1 by Expm1Roundoffs*u*(D + I0)/I0, the product with
// I0 by u*(D + I0); the shunt's part by 4u^2 times its magnitudes; g*dLow,
// taken for the diode's growth across dLow, by far less than u*D; the sum
// with the diode's part by u*(D + I0), the last sum by u*|r|.
struct JunctionResidual {
  Real Value;
  double Conductance;
  double ConductanceSlope;
  double Noise;      // A, on Value but for the last sum's rounding
  double LastSum;    // A, that rounding: u*|r|
};

[[gnu::always_inline]] inline JunctionResidual ResidualAt(const FastCell& f, const Pair& carried, Real d,
                                                          Real dLow = 0) {
  const Cell& c = f.ExtendedCell;
  const Real x = d * f.InverseVt;
  const Exponential exponential = ExtendedExpm1(x);
  const Pair shuntCurrent = TwoProduct(d, c.Gsh);
  const Pair linear = TwoSum(shuntCurrent.High, -carried.High);
  const double diode = f.I0 * exponential.Value;
  const double diodeConductance = diode * f.InverseVtDouble;
  const double conductance = diodeConductance + f.Gsh;
  const Real linearLow = ((linear.Low + shuntCurrent.Low) - carried.Low) + conductance * dLow;
  const Real value = (c.I0 * exponential.LessOne + linearLow) + linear.High;
  const double u = static_cast<double>(Roundoff);
  const double magnitudes = std::fabs(static_cast<double>(shuntCurrent.High)) + std::fabs(static_cast<double>(carried.High));
  const double roundoffs = (Expm1Roundoffs + 3) * (diode + f.I0) + 2 * diode * std::fabs(static_cast<double>(x)) +
                           4 * u * magnitudes;
  return JunctionResidual{value, conductance, diodeConductance * f.InverseVtDouble, NoiseSlack * u * roundoffs,
                          u * std::fabs(static_cast<double>(value))};
}

// The root d of h(d) = I near start in extended precision, as a pair (the
// last step kept apart, so that V = d + I*Rs may cancel far below d without
// losing the root's digits), with a bound on its distance from the root of
// the residual's exact counterpart, and the conductances there; none where
// the steps do not settle. The residual's noise over h' (never taken below
// JunctionFloor times u*|d|, so that the steps can meet it) is N, which moves
// the root by N. Newton's step from d leaves, by Taylor's theorem, the root
// within h''*step^2/h' of d + step (CurvatureAcross bounds h'' across the
// step, with the factor 2 of slack); the steps go on until
// that, the rounding of the step through the conductance in double and the
// rounding of the step itself and of the last sum, u*|r|/h' = u*|step|, are
// each below N: the bound 4N depends only on where the steps end.
struct JunctionEstimate {
  Pair Junction;
  double Uncertainty;  // V
  double Conductance;
  double ConductanceSlope;
};

// A fraction of the resolution of d: far below the gaps of the doubles
// around a V that cancels to a hundredth of d, far above the rounding of a
// double step from a start that double Newton steps settled.
constexpr double JunctionFloor = 0x1p-8;

// A bound on h'' across a step from d, h'' = D/Vt^2 rising with d: its value
// at d, which the factor 2 of the bound covers for a step of up to an eighth
// of Vt upward (e^(1/8) < 2); beyond, its value in double at the step's upper
// end, doubled for the exponential's roundings. The far end matters where Vt
// is tiny and the diode lies far in reverse, so that every step is many
// thermal voltages long and the diode stays off throughout.
double CurvatureAcross(const FastCell& f, Real d, double step, double slopeAtD) {
  if (step <= MaxStepInThermalVoltages * f.Vt) return slopeAtD;
  const double upper = static_cast<double>(d) + step;
  return 2 * f.I0 * std::exp(upper * f.InverseVtDouble) * f.InverseVtDouble * f.InverseVtDouble;
}

std::optional<JunctionEstimate> RefinedJunction(const FastCell& f, const Pair& carried, double start) {
  const double u = static_cast<double>(Roundoff);
  Real d = start;
  for (int i = 0; i < MaxExtendedSteps; ++i) {
    const JunctionResidual r = ResidualAt(f, carried, d);
    const double inverseConductance = 1 / r.Conductance;
    const double noiseError =
        std::fmax(r.Noise * inverseConductance, JunctionFloor * u * std::fabs(static_cast<double>(d)));
    const Real extendedStep = -r.Value * inverseConductance;
    const double step = static_cast<double>(extendedStep);
    const double curvatureError = CurvatureAcross(f, d, step, r.ConductanceSlope) * step * step * inverseConductance;
    if (!std::isfinite(step) || !std::isfinite(curvatureError) || !std::isfinite(noiseError)) return std::nullopt;
    if (curvatureError <= noiseError && StepRoundoffs * DoubleRoundoff * std::fabs(step) <= noiseError &&
        u * std::fabs(step) <= noiseError) {
      return JunctionEstimate{TwoSum(d, extendedStep), 4 * noiseError, r.Conductance, r.ConductanceSlope};
    }
    d += extendedStep;
  }
  return std::nullopt;
}

// Whether the voltage lies above the rounding boundary m, or none where the
// residual's noise leaves it open: V > m where d > m - I*Rs, which is where
// h(m - I*Rs) < I, as h rises. m, a midpoint, is exact in extended
// precision, and m - I*Rs is formed exactly, as a pair, so that the answer
// depends on m alone. Rarely wanted, so kept out of line.
[[gnu::noinline]] std::optional<bool> VoltageAbove(const FastCell& f, const Pair& carried, double I, Real m) {
  const Pair drop = TwoProduct(I, f.ExtendedCell.Rs);
  const Pair junction = TwoSum(m, -drop.High);
  const Pair d = TwoSum(junction.High, junction.Low - drop.Low);
  const JunctionResidual r = ResidualAt(f, carried, d.High, d.Low);
  if (!(std::fabs(static_cast<double>(r.Value)) > r.Noise + r.LastSum)) return std::nullopt;
  return r.Value < 0;
}

// Of two neighbouring doubles, the one whose last bit is 0, as a tie rounds:
// where the voltage lies too close to the boundary between them for the
// residual to tell, the choice then depends on the boundary alone, and misses
// the nearest double by no more than that closeness.
double EvenOf(double a, double b) {
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  return (bits & 1) == 0 ? a : b;
}

// The rounding is decided only while the uncertainty is at most this fraction
// of the gap between neighbouring doubles: then at most one rounding boundary
// lies within it.
constexpr double MaxUncertaintyInUlps = 0.25;

// V = d + I*Rs rounded to double, where the estimate's uncertainty settles
// the rounding: I*Rs and the high parts' sum are formed exactly, so that only
// the sums of the low parts and the last sum round, on top of d's own
// uncertainty (twice each with slack). If
// no rounding boundary (midpoint between neighbouring doubles) lies within
// the uncertainty of the computed V, the exact V rounds as it does; if one
// does, VoltageAbove decides, as a function of the boundary alone, and where
// it cannot, EvenOf. None for a V that is no normal double (or whose
// neighbour above is not finite), or whose uncertainty spans more than a
// quarter of the gap between doubles (where the diode's terms are too noisy
// for a V that d and I*Rs cancel to). With decideBoundaries false, none
// where a boundary lies within the uncertainty: the certified point settles
// those more finely.
std::optional<double> CertainVoltage(const FastCell& f, const Pair& carried, double I, const JunctionEstimate& e,
                                     bool decideBoundaries) {
  const Pair drop = TwoProduct(I, f.ExtendedCell.Rs);
  const Pair high = TwoSum(e.Junction.High, drop.High);
  const Real V = high.High + ((high.Low + e.Junction.Low) + drop.Low);
  const double nearest = static_cast<double>(V);
  if (!(std::fabs(nearest) >= 2 * std::numeric_limits<double>::min() &&
        std::fabs(nearest) < std::numeric_limits<double>::max())) {
    return std::nullopt;
  }
  // The low parts' sums round by u times their magnitudes, the last sum by u*|V|.
  const double lows = std::fabs(static_cast<double>(high.Low)) + std::fabs(static_cast<double>(e.Junction.Low)) +
                      std::fabs(static_cast<double>(drop.Low));
  const double uncertainty = e.Uncertainty + 2 * static_cast<double>(Roundoff) * (2 * lows + std::fabs(nearest));
  const Gaps gaps = GapsAround(nearest);
  if (!(uncertainty <= MaxUncertaintyInUlps * std::min(gaps.Below, gaps.Above))) return std::nullopt;
  const double offset = static_cast<double>(V - nearest);  // exact in extended: V and nearest are close
  const auto between = [&](double below, double above) {
    const std::optional<bool> higher = VoltageAbove(f, carried, I, below + static_cast<Real>(above - below) / 2);
    return higher ? (*higher ? above : below) : EvenOf(below, above);
  };
  const bool nearBelow = offset + gaps.Below / 2 <= uncertainty;
  const bool nearAbove = gaps.Above / 2 - offset <= uncertainty;
  if ((nearBelow || nearAbove) && !decideBoundaries) return std::nullopt;
  if (nearBelow) return between(nearest - gaps.Below, nearest);
  if (nearAbove) return between(nearest, nearest + gaps.Above);
  return nearest;
}

}  // namespace

namespace {

// The certain voltage from the bounds' start, with decideBoundaries as
// CertainVoltage takes it.
std::optional<double> SteppedVoltage(const FastCell& f, double I, bool decideBoundaries) {
  if (!FastVoltageServes(f)) return std::nullopt;
  const double d = DoubleJunction(f, I, BoundStart(f, I));
  if (!std::isfinite(d)) return std::nullopt;
  const Pair carried = TwoSum(f.ExtendedCell.Iph, I);
  const std::optional<JunctionEstimate> e = RefinedJunction(f, carried, d);
  if (!e) return std::nullopt;
  return CertainVoltage(f, carried, I, *e, decideBoundaries);
}

// SolvedVoltage where the certified point is not certain: the extended
// steps' rounding, and where they leave it open, the bracketed path; each
// depends on nothing but the cell and I.
double UncertifiedVoltage(const FastCell& f, double I) {
  if (const std::optional<double> V = SteppedVoltage(f, I, true)) return *V;
  return Narrowed(JunctionVoltage(f.ExtendedCell, I) + I * f.ExtendedCell.Rs);
}

}  // namespace

// As SolvedCurrent: the extended steps first where no boundary is near, then
// the certified point, then the boundaries' signs.
double SolvedVoltage(const FastCell& f, double I) {
  if (const std::optional<double> V = SteppedVoltage(f, I, false)) return *V;
  if (f.Pairs.Served != 0) {
    const FastCell* cell = &f;
    CertifiedPoint p;
    CertifyVoltages(&cell, &I, 1, &p);
    if (p.Certain) return p.Rounded;
  }
  return UncertifiedVoltage(f, I);
}

void TraceVoltages(const FastCell& f, const std::vector<double>& currents,
                   const std::function<void(double I, double V)>& sink) {
  TraceCertified(f, currents, "I", CertifyVoltages, [&](double I) { return UncertifiedVoltage(f, I); }, sink);
}

}  // namespace ivcurve::exact
