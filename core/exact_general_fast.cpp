#include "core/exact_general_fast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/exact_general.h"
#include "core/exact_general_samples.h"
#include "core/figures_of_merit.h"

namespace ivcurve::exact {
namespace {

// The unit roundoff of the extended format.
constexpr double Roundoff = static_cast<double>(std::numeric_limits<Real>::epsilon() / 2);
// The slack on the rounding bound of one evaluation of JunctionAt<Real>: the
// library's expm1l, expl and log1pl err by at most about one unit each, and
// the bound itself is worked out in double.
constexpr double NoiseSlack = 1.5;
// The curvature bounds hold within this many of the junction's scales
// (1/InverseScale) of the point: the diodes' terms grow by at most e^(1/64)
// there, the recombination and breakdown terms about as little, all within
// CurvatureSlack.
constexpr double ReachInScales = 1.0 / 64;
constexpr double CurvatureSlack = 2;
// |h'''| <= ThirdDerivativeFactor*g*InverseScale^2 (a diode: 1, the
// recombination term: 3/2, the breakdown term: below 3).
constexpr double ThirdDerivativeFactor = 6;
// A computed slope errs by far less than this fraction of the sum of its
// terms' magnitudes (a few roundoffs, 2^-63 each, of each term); the step it
// divides, itself a small fraction of the root, moves by that fraction.
constexpr double SlopeRelativeError = 0x1p-40;
// The bracketed solver ends a root within its resolution, 4 extended epsilons
// (8 roundoffs) of the root, and the interval around a result is formed with
// a rounding of its own: the rounding margin holds this many roundoffs of
// the result beyond the two error bounds.
constexpr double BracketRoundoffs = 8;
// The additions of JunctionAt, each off by a roundoff of a partial sum.
constexpr double JunctionSums = 5;

// Bounds on one evaluation of JunctionAt<Real> at d, worked out in double
// from the sizes of its terms: the rounding errors of its current and
// conductance, and InverseScale K, for which |h''| <= g*K and |h'''| <=
// ThirdDerivativeFactor*g*K^2 at d (g the conductance).
struct TermBounds {
  double CurrentNoise;      // A
  double ConductanceNoise;  // S
  double InverseScale;      // 1/V
};

// Each term's rounding, in roundoffs: a diode D = I0*e^x, x = d/Vt, errs by
// D*|x| from the rounding of x, by a few of D + I0 from expm1l and the
// product; its conductance D/Vt by one more. The recombination term
// R = Iph*D2MuTau/(NsVbi - d) carries the gap's rounding, (|NsVbi| + |d|)
// over the gap, once in R and twice in R/gap. The breakdown term a*d*w^-m
// carries m times the rounding of log1p(-d/NsVbr) (its own and that of
// d/NsVbr over w), and its conductance that of the rise w + m*d/NsVbr over
// itself. The terms are those of JunctionAt, as a bound on its rounding
// must be; a new term there brings its bound here. None where the breakdown
// term's conductance is not positive, which the curvature bound assumes.
std::optional<TermBounds> BoundsAt(const CellOf<double>& c, double d) {
  const double size = std::fabs(d);
  double sizes = c.Iph + size * c.Gsh;
  double conductanceSizes = c.Gsh;
  double currentRoundoffs = 0;
  double conductanceRoundoffs = 0;
  double inverseScale = 0;
  const auto diode = [&](double I0, double Vt) {
    const double x = d / Vt;
    const double current = I0 * std::exp(x);
    sizes += current + I0;
    conductanceSizes += current / Vt;
    currentRoundoffs += current * (std::fabs(x) + 4) + 2 * I0;
    conductanceRoundoffs += current / Vt * (std::fabs(x) + 5);
    inverseScale = std::max(inverseScale, 1 / Vt);
  };
  if (c.I0 != 0) diode(c.I0, c.Vt);
  if (SecondDiodeOn(c)) diode(c.I02, c.Vt2);
  if (RecombinationOn(c)) {
    const double gap = c.NsVbi - d;
    const double current = c.Iph * c.D2MuTau / gap;
    const double gapRoundoffs = (std::fabs(c.NsVbi) + size) / gap;
    sizes += current;
    conductanceSizes += current / gap;
    currentRoundoffs += current * (3 + gapRoundoffs);
    conductanceRoundoffs += current / gap * (4 + 2 * gapRoundoffs);
    inverseScale = std::max(inverseScale, 2 / gap);
  }
  if (BreakdownOn(c)) {
    const double ratio = d / c.NsVbr;
    const double w = 1 - ratio;
    const double m = c.Mbr;
    // In forward bias w >= 1, so w^-m <= 1 and log(w) <= d/|NsVbr|: bounds
    // that spare the logarithm and the power, here where every figure lies.
    const bool forward = d >= 0;
    const double logW = forward ? std::fabs(ratio) : std::log1p(-ratio);
    const double power = forward ? 1 : std::exp(-m * logW);
    const double rise = w + m * ratio;
    if (!(rise > 0)) return std::nullopt;
    const double a = c.Abr * c.Gsh;
    const double current = a * size * power;
    const double conductance = a * power * rise / w;
    const double powerRoundoffs = m * (2 * std::fabs(logW) + std::fabs(ratio) / w) + 3;
    sizes += current;
    conductanceSizes += conductance;
    currentRoundoffs += current * (powerRoundoffs + 3);
    conductanceRoundoffs +=
        conductance * (powerRoundoffs + 5 + 2 * (w + std::fabs(m * ratio)) / rise + (1 + std::fabs(ratio)) / w);
    // |B''| <= ((m + 1)*B' + |m - 1|*a*w^-m)/(d - NsVbr), and a <= Abr*g.
    inverseScale = std::max(inverseScale, ((m + 1) + std::fabs(m - 1) * c.Abr * power) / (d - c.NsVbr));
  }
  const double scale = NoiseSlack * Roundoff;
  const TermBounds bounds{scale * (currentRoundoffs + JunctionSums * sizes),
                          scale * (conductanceRoundoffs + JunctionSums * conductanceSizes), inverseScale};
  if (!(std::isfinite(bounds.CurrentNoise) && std::isfinite(bounds.ConductanceNoise) && inverseScale > 0 &&
        std::isfinite(inverseScale))) {
    return std::nullopt;
  }
  return bounds;
}

// A value with a bound on its distance from the exact value of the cell.
struct Bounded {
  Real Value;
  double Error;
};

// One Newton step from x on a function whose computed value F is within
// noise of the exact one, whose computed slope is within SlopeRelativeError
// of slopeSize (the sum of its terms' magnitudes), and whose second
// derivative is within curvature across reach of x; none where the step is
// too long for these bounds or Kantorovich's condition.
//
// With s = -F/F', Kantorovich's theorem gives, where curvature*|s| <=
// |F'|/2, a root rho within 2|s| of x (the only root: the functions searched
// are monotone), and Taylor's theorem f(x) + f'(x)*(rho - x) =
// -f''(xi)*(rho - x)^2/2 puts it within 2*curvature*s^2/|F'| of x + s for
// the exact s; the noise of F moves s by noise/|F'|, the slope's error by
// its share of s, and the sum rounds once.
std::optional<Bounded> NewtonStep(Real x, Real F, Real slope, double noise, double slopeSize, double curvature,
                                  double reach) {
  const Real step = -F / slope;
  const double s = std::fabs(static_cast<double>(step));
  const double g = std::fabs(static_cast<double>(slope));
  // Written as !(...) so that a NaN anywhere gives up.
  if (!(2 * s <= reach && curvature * s <= g / 2)) return std::nullopt;
  const Real root = x + step;
  // Finished only where the step's own error is below a unit roundoff of
  // the root, as the bracketed root is; the noise is the same for both.
  if (!(2 * curvature * s * s <= Roundoff * g * std::fabs(static_cast<double>(root)))) return std::nullopt;
  const double error = (noise + 2 * curvature * s * s + s * SlopeRelativeError * slopeSize) / g +
                       Roundoff * std::fabs(static_cast<double>(root));
  if (!std::isfinite(error)) return std::nullopt;
  return Bounded{root, error};
}

// The double that every real within the error of x rounds to, where one
// does: both this value and the bracketed solver's lie within their errors
// of the exact one, and the bracketed error is the same noise over the same
// slope, within its resolution; so the bracketed value rounds alike.
std::optional<double> Settled(const Bounded& x) {
  const Real margin = 2 * static_cast<Real>(x.Error) + BracketRoundoffs * Roundoff * std::fabs(x.Value);
  const double low = static_cast<double>(x.Value - margin);
  const double high = static_cast<double>(x.Value + margin);
  if (!(low == high && std::isfinite(low))) return std::nullopt;
  return low;
}

// A bounded value's relative error, for products and quotients.
double Relative(const Bounded& x) { return x.Error / std::fabs(static_cast<double>(x.Value)); }

// A point finished by the Newton step on R(I) = h(V - I*Rs) - I, which falls
// with slope -(1 + Rs*g), from the current estimated: its current, and the
// junction there with the bounds of the evaluation.
struct FinishedPoint {
  Bounded Current;
  Real EvaluatedAt;  // the junction voltage of the evaluation, V - estimate*Rs
  Junction There;
  TermBounds Bounds;
};

std::optional<FinishedPoint> PointFrom(const CellPair& cells, const JunctionDomain& domain, Real V, double estimate) {
  const Cell& c = cells.Extended;
  const Real d = V - estimate * c.Rs;
  if (!Inside(domain, d)) return std::nullopt;
  const Junction j = JunctionAt(c, d);
  const std::optional<TermBounds> bounds =
      BoundsAt(cells.Estimate, static_cast<double>(d));
  if (!bounds) return std::nullopt;
  const double Rs = static_cast<double>(c.Rs);
  const double g = static_cast<double>(j.Conductance);
  const double current = std::fabs(estimate);
  // d's own rounding reaches R through g, R's subtraction adds one more.
  const double noise =
      bounds->CurrentNoise + g * Roundoff * (current * Rs + std::fabs(static_cast<double>(d))) + Roundoff * current;
  const double spread = 1 + Rs * g;
  const double curvature = CurvatureSlack * Rs * Rs * g * bounds->InverseScale;
  const double reach = Rs > 0 ? ReachInScales / (bounds->InverseScale * Rs) : std::numeric_limits<double>::infinity();
  const std::optional<Bounded> I =
      NewtonStep(estimate, j.Current - estimate, -(1 + c.Rs * j.Conductance), noise, spread, curvature, reach);
  if (!I) return std::nullopt;
  return FinishedPoint{*I, d, j, *bounds};
}

// The root estimate in double: plain Newton steps from start, which from a
// good start (a neighbour, a bound on the side where the function bends
// away) settle in two or three; where they leave (low, high) or do not
// settle, RisingRoot's bracket from start, then Newton steps again. The
// steps end once the error left after the last one is far inside the reach
// of the extended step that finishes the root: a step of SettledStep of the
// root leaves about K*step^2, some 2^-48 of it; and where the steps converge
// quadratically, the error left is about step^3/previous^2, the next step
// foretold by the last two, without evaluating it.
constexpr int MaxEstimateSteps = 8;
constexpr double SettledStep = 0x1p-24;
constexpr double ForetoldError = 0x1p-44;
// Steps count as quadratic while each is under this fraction of the last.
constexpr double QuadraticShrink = 0x1p-8;

template <typename Function>
std::optional<double> NewtonFrom(const Function& f, double low, double high, double x) {
  double previous = std::numeric_limits<double>::infinity();
  for (int i = 0; i < MaxEstimateSteps; ++i) {
    const SampleOf<double> s = f(x);
    const double step = s.Value / s.Slope;
    x -= step;
    if (!(x > low && x < high)) return std::nullopt;  // also on a NaN
    const double size = std::fabs(step);
    if (size <= SettledStep * std::fabs(x)) return x;
    if (i > 0 && size <= QuadraticShrink * previous && size * size * size <= ForetoldError * std::fabs(x) * previous * previous) return x;
    previous = size;
  }
  return std::nullopt;
}

template <typename Function>
std::optional<double> EstimatedRoot(const Function& f, double low, double high, double start, double scale) {
  if (const std::optional<double> x = NewtonFrom(f, low, high, start)) return x;
  const std::optional<double> bracketed = RisingRoot(f, low, high, start, scale);
  if (!bracketed) return std::nullopt;
  return NewtonFrom(f, low, high, *bracketed);
}

// The current's estimate at V from a junction voltage start: the junction
// voltage found in double, then the current it implies (any current for a
// cell without series resistance: the step then lands on h(V) itself).
std::optional<double> CurrentEstimate(const CellPair& cells, const JunctionDomain& domain, Real V, Real start) {
  const Cell& c = cells.Extended;
  if (c.Rs == 0) return 0.0;
  const Excess excess{cells, Along::Voltage, V};
  const std::optional<double> d =
      EstimatedRoot([&](double x) { return excess(x); }, static_cast<double>(domain.Low), static_cast<double>(domain.High),
                 static_cast<double>(start), static_cast<double>(c.Vt));
  if (!d) return std::nullopt;
  return static_cast<double>((V - *d) / c.Rs);
}

std::optional<FinishedPoint> FastPoint(const CellPair& cells, const JunctionDomain& domain, Real V, Real start) {
  const std::optional<double> estimate = CurrentEstimate(cells, domain, V, start);
  if (!estimate) return std::nullopt;
  return PointFrom(cells, domain, V, *estimate);
}

// The current at V, bounded, where V itself is known within error and the
// curve's slope dI/dV = g/(1 + Rs*g) carries that error into the current.
std::optional<Bounded> CurrentNear(const CellPair& cells, const JunctionDomain& domain, const Bounded& V, Real start) {
  const std::optional<FinishedPoint> p = FastPoint(cells, domain, V.Value, start);
  if (!p) return std::nullopt;
  const double g = static_cast<double>(p->There.Conductance);
  const double slope = g / (1 + static_cast<double>(cells.Extended.Rs) * g);
  return Bounded{p->Current.Value, p->Current.Error + CurvatureSlack * slope * V.Error};
}

// The conductance at junction voltage d + delta from the evaluation at d,
// by Taylor's theorem, bounded: the evaluation's noise, its slope's share,
// the remainder, and where d + delta is itself off by error, g' times that.
Bounded ConductanceAt(const Junction& j, const TermBounds& b, Real delta, double error) {
  const double g = static_cast<double>(j.Conductance);
  const double step = std::fabs(static_cast<double>(delta));
  const double curvature = CurvatureSlack * g * b.InverseScale;
  const double third = CurvatureSlack * ThirdDerivativeFactor * g * b.InverseScale * b.InverseScale;
  const Real value = j.Conductance + j.ConductanceSlope * delta;
  return Bounded{value, b.ConductanceNoise + curvature * SlopeRelativeError * step + third * step * step / 2 +
                            curvature * error + Roundoff * 2 * std::fabs(static_cast<double>(value))};
}

// -(Rs + 1/g) at open circuit, Rs + 1/g at short circuit, bounded.
Bounded ResistanceFrom(Real Rs, const Bounded& g) {
  const double conductance = static_cast<double>(g.Value);
  const Real value = Rs + 1 / g.Value;
  return Bounded{value, g.Error / (conductance * conductance) * CurvatureSlack +
                            4 * Roundoff * std::fabs(static_cast<double>(value))};
}

// The drop across Rs beyond which the bracketed solver searches the maximum
// power point along V, where the terms of d + Rs*h(d) and of h cancel: the
// fast path leaves those cells to it.
constexpr double LosslessDropRatio = 0x1p8;
// Nor does it answer where a figure's error bound exceeds this fraction of
// it, a few units in its last place: there the noise of an evaluation, not
// the root, limits every path, and the bracketed one decides.
constexpr double MaxRelativeError = 0x1p-50;

}  // namespace

namespace {

// The current at V from the junction voltage start, and where the fast path
// gave it, the junction voltage of the root.
struct TracedPoint {
  RoundedCurrent Rounded;
  std::optional<Real> Junction;
};

TracedPoint RoundedFrom(const CellPair& cells, const JunctionDomain& domain, Real V, Real start) {
  const Cell& c = cells.Extended;
  if (c.Rs != 0) {
    if (const std::optional<FinishedPoint> p = FastPoint(cells, domain, V, start)) {
      if (const std::optional<double> I = Settled(p->Current)) {
        return TracedPoint{RoundedCurrent{*I, DecidedBy::NewtonStep}, V - c.Rs * p->Current.Value};
      }
    }
  }
  return TracedPoint{RoundedCurrent{Narrowed(GeneralCurrent(c, V)), DecidedBy::Bracket}, std::nullopt};
}

}  // namespace

RoundedCurrent RoundedGeneralCurrent(const Cell& c, Real V) {
  const CellPair cells(c);
  const JunctionDomain domain = DomainOf(c);
  return RoundedFrom(cells, domain, V, PointStart(c, domain, V, std::nullopt)).Rounded;
}

void TraceGeneralCurrents(const Cell& c, const std::vector<double>& voltages,
                          const std::function<void(double V, double I)>& sink) {
  const CellPair cells(c);
  const JunctionDomain domain = DomainOf(c);
  struct Solved {
    double V;
    Real Junction;
  };
  std::optional<Solved> last;
  std::optional<Solved> beforeLast;
  for (const double V : voltages) {
    Require(std::isfinite(V), "V", V);
    std::optional<Real> start;
    if (last && beforeLast && last->V != beforeLast->V) {
      start = last->Junction + (V - last->V) * (last->Junction - beforeLast->Junction) / (last->V - beforeLast->V);
    } else if (last) {
      start = last->Junction;
    }
    const TracedPoint p = RoundedFrom(cells, domain, V, PointStart(c, domain, V, start));
    sink(V, p.Rounded.Current);
    if (p.Junction) {
      beforeLast = last;
      last = Solved{V, *p.Junction};
    } else {
      last = beforeLast = std::nullopt;
    }
  }
}

std::optional<GeneralFiguresSolution> FastGeneralFigures(const Cell& c, Real area, double irradiance) {
  const CellPair cells(c);
  const JunctionDomain domain = DomainOf(c);
  const double Vt = static_cast<double>(c.Vt);

  // Open circuit: h(d) = 0, h rising with slope g.
  const Excess openExcess{cells, Along::Current, 0};
  const std::optional<double> openEstimate =
      EstimatedRoot([&](double d) { return openExcess(d); }, static_cast<double>(domain.Low),
                 static_cast<double>(domain.High), static_cast<double>(OpenCircuitStart(c, domain)), Vt);
  if (!openEstimate) return std::nullopt;
  const double openStart = *openEstimate;
  const Junction open = JunctionAt(c, static_cast<Real>(openStart));
  const double openG = static_cast<double>(open.Conductance);
  const std::optional<TermBounds> openBounds = BoundsAt(cells.Estimate, openStart);
  if (!openBounds) return std::nullopt;
  const std::optional<Bounded> voc =
      NewtonStep(openStart, open.Current, open.Conductance, openBounds->CurrentNoise, openG,
                 CurvatureSlack * openG * openBounds->InverseScale, ReachInScales / openBounds->InverseScale);
  if (!voc || !(voc->Value > 0) || !Inside(domain, voc->Value)) return std::nullopt;
  // A cell whose Rs*g exceeds the lossless ratio at open circuit is one
  // whose series resistance dominates its junction: declined before any more
  // work. g rises with d in forward bias, so every cell the ratio refuses at
  // the maximum power point below is refused here already.
  if (static_cast<double>(c.Rs) * openG > LosslessDropRatio) return std::nullopt;

  // Short circuit, started as the bracketed solver starts it.
  const std::optional<FinishedPoint> sc = FastPoint(cells, domain, 0, std::min(c.Rs * c.Iph, voc->Value));
  if (!sc || !(sc->Current.Value < 0)) return std::nullopt;
  const Bounded isc{-sc->Current.Value, sc->Current.Error};
  const Real scJunction = -c.Rs * sc->Current.Value;

  // The maximum power point along d: Q = h*(1 + Rs*h') + h'*V rises through
  // zero with Q' = 2*h'*(1 + Rs*h') + h''*(V + Rs*h) and
  // Q'' = 3*h''*(1 + 2*Rs*h') + h'''*(d + 2*Rs*h).
  const PowerSlope powerSlope{cells};
  const double scEstimate = static_cast<double>(scJunction);
  // Started where a lone exponential of the slope at open circuit, Iph/g,
  // would have its maximum power: with D = Iph*e^((d - Voc)/Vte), Q = 0 reads
  // D = Iph*(1 + 2*Rs*D/Vte)/(1 + 2*Rs*D/Vte + d/Vte), whose fixed point two
  // steps from Voc approach.
  constexpr int GuessSteps = 2;
  const double Iph = static_cast<double>(c.Iph);
  const double openVte = Iph / openG;
  const double Rs2 = 2 * static_cast<double>(c.Rs);
  double mpGuess = openStart;
  for (int i = 0; i < GuessSteps; ++i) {
    const double D = Iph * std::exp((mpGuess - openStart) / openVte);
    const double drop = Rs2 * D / openVte;
    mpGuess = openStart + openVte * std::log((1 + drop) / (1 + drop + mpGuess / openVte));
  }
  if (!(mpGuess > scEstimate && mpGuess < openStart)) mpGuess = openStart;
  const std::optional<double> mpEstimate = EstimatedRoot(powerSlope, scEstimate, openStart, mpGuess, Vt);
  if (!mpEstimate) return std::nullopt;
  const double mpStart = *mpEstimate;
  const Real d0 = mpStart;
  const Junction mp0 = JunctionAt(c, d0);
  const double Rs = static_cast<double>(c.Rs);
  const double h = static_cast<double>(mp0.Current);
  const double g = static_cast<double>(mp0.Conductance);
  const std::optional<TermBounds> mpBounds = BoundsAt(cells.Estimate, mpStart);
  if (!mpBounds) return std::nullopt;
  const double K = mpBounds->InverseScale;
  const Real V0 = d0 + c.Rs * mp0.Current;
  const double v0 = static_cast<double>(V0);
  const double spread = 1 + Rs * g;
  const double hNoise = mpBounds->CurrentNoise;
  const double gNoise = mpBounds->ConductanceNoise;
  const double qSize = std::fabs(h) * spread + g * std::fabs(v0);
  const double qNoise = hNoise * (spread + Rs * g) + gNoise * (Rs * std::fabs(h) + std::fabs(v0)) + 8 * Roundoff * qSize;
  const double curvatureH = CurvatureSlack * g * K;
  const double thirdH = CurvatureSlack * ThirdDerivativeFactor * g * K * K;
  const double qSlopeSize = 2 * g * spread + curvatureH * std::fabs(v0 + Rs * h);
  const double qCurvature =
      CurvatureSlack * (3 * curvatureH * (1 + 2 * Rs * g) + thirdH * std::fabs(static_cast<double>(d0) + 2 * Rs * h));
  const Sample q = PowerSlope::At(c, d0, mp0);
  const std::optional<Bounded> mpJunction =
      NewtonStep(d0, q.Value, q.Slope, qNoise, qSlopeSize, qCurvature, ReachInScales / K);
  if (!mpJunction || !(mpJunction->Value > scJunction && mpJunction->Value < voc->Value)) return std::nullopt;
  // The current there by Taylor's theorem from the evaluation at d0.
  const Real delta = mpJunction->Value - d0;
  const double step = std::fabs(static_cast<double>(delta));
  const Real mpCurrentValue = mp0.Current + delta * (mp0.Conductance + delta * mp0.ConductanceSlope / 2);
  // The evaluation's own errors at the point found, then those of the point:
  // the power is stationary there, so its error from the point's is of
  // second order, Q'*e^2/2.
  const double currentNoise = hNoise + gNoise * step + thirdH * step * step * step / 6 +
                              2 * Roundoff * std::fabs(static_cast<double>(mpCurrentValue));
  const Bounded mpCurrent{mpCurrentValue, currentNoise + CurvatureSlack * g * mpJunction->Error};
  const Real vmpValue = mpJunction->Value + c.Rs * mpCurrent.Value;
  const double voltageNoise = Rs * currentNoise + 2 * Roundoff * std::fabs(static_cast<double>(vmpValue));
  const Bounded vmp{vmpValue, CurvatureSlack * spread * mpJunction->Error + voltageNoise};
  if (Rs * std::fabs(static_cast<double>(mpCurrent.Value)) > LosslessDropRatio * std::fabs(static_cast<double>(vmp.Value)) ||
      Rs * g > LosslessDropRatio) {
    return std::nullopt;
  }
  const Real pmaxValue = -vmp.Value * mpCurrent.Value;
  const double pointError = mpJunction->Error;
  const Bounded pmax{pmaxValue, std::fabs(static_cast<double>(vmp.Value)) * currentNoise +
                                    std::fabs(static_cast<double>(mpCurrent.Value)) * voltageNoise +
                                    CurvatureSlack * std::fabs(static_cast<double>(q.Slope)) * pointError * pointError / 2 +
                                    2 * Roundoff * std::fabs(static_cast<double>(pmaxValue))};
  const double pmaxRelative = Relative(pmax);
  const Real ffValue = pmax.Value / (isc.Value * voc->Value);
  const Bounded ff{ffValue, (pmaxRelative + Relative(isc) + Relative(*voc) + 4 * Roundoff) *
                                std::fabs(static_cast<double>(ffValue))};
  const Real efficiencyValue = pmax.Value / IncidentPowerDensityOf(irradiance) / area * 100;
  const Bounded efficiency{efficiencyValue,
                           (pmaxRelative + 6 * Roundoff) * std::fabs(static_cast<double>(efficiencyValue))};

  // The conductances at open and short circuit from the evaluations next to
  // them; a junction voltage off by e moves g by at most g*K*e.
  const Bounded openConductance = ConductanceAt(open, *openBounds, voc->Value - openStart, voc->Error);
  const Bounded scConductance =
      ConductanceAt(sc->There, sc->Bounds, scJunction - sc->EvaluatedAt, Rs * sc->Current.Error);
  const Bounded roc = ResistanceFrom(c.Rs, openConductance);

  // Ix and Ixx at voltages formed from Voc and Vmp, started as the bracketed
  // solver starts them.
  const auto between = [](Real V, Real fromV, Real fromD, Real toV, Real toD) {
    return fromD + (V - fromV) * (toD - fromD) / (toV - fromV);
  };
  const Bounded vx{voc->Value / 2, voc->Error / 2};
  const Real vxxValue = (voc->Value + vmp.Value) / 2;
  const Bounded vxx{vxxValue, (voc->Error + vmp.Error) / 2 + Roundoff * std::fabs(static_cast<double>(vxxValue))};
  const std::optional<Bounded> ix =
      CurrentNear(cells, domain, vx, between(vx.Value, 0, scJunction, vmp.Value, mpJunction->Value));
  const std::optional<Bounded> ixx =
      CurrentNear(cells, domain, vxx, between(vxx.Value, vmp.Value, mpJunction->Value, voc->Value, voc->Value));
  if (!ix || !ixx) return std::nullopt;

  const Bounded roundedOnes[FigureCount] = {isc, *voc, pmax, vmp, Bounded{-mpCurrent.Value, mpCurrent.Error}, ff,
                                 efficiency, Bounded{-roc.Value, roc.Error}, ResistanceFrom(c.Rs, scConductance),
                                 Bounded{-ix->Value, ix->Error}, Bounded{-ixx->Value, ixx->Error}};
  GeneralFiguresSolution solution{};
  double* rounded[] = {&solution.Figures.Isc, &solution.Figures.Voc, &solution.Figures.Pmax,
                       &solution.Figures.Vmp, &solution.Figures.Imp, &solution.Figures.FF,
                       &solution.Figures.Efficiency, &solution.Figures.Roc, &solution.Figures.Rsc,
                       &solution.Figures.Ix, &solution.Figures.Ixx};
  for (std::size_t i = 0; i < FigureCount; ++i) {
    if (!(Relative(roundedOnes[i]) <= MaxRelativeError)) return std::nullopt;
    *rounded[i] = Narrowed(roundedOnes[i].Value);
    solution.Settled[i] = Settled(roundedOnes[i]).has_value();
  }
  return solution;
}

}  // namespace ivcurve::exact
