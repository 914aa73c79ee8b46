#pragma once

// The steps of the certified points (exact_points.h), written once for any
// lane type L (scalar_lanes.h): included by the file that instantiates them
// for its lanes, and by nothing else.

#include <cstddef>
#include <limits>

#include "core/exact_fast_current.h"
#include "core/exact_points.h"
#include "core/lane_estimates.h"
#include "core/pair_exp.h"

namespace ivcurve::exact::points {

// The unit of the pairs' error bounds, 2^-106.
constexpr double PairUnit = 0x1p-106;
// The double unit roundoff.
constexpr double DoubleUnit = 0x1p-53;
// The bound on the residual's error is this many PairUnits times its terms'
// magnitudes (the argument is beside ResidualNoise).
constexpr double NoiseUnits = 64;
// Newton steps in double before the certification: from the Lambert start
// for the current, from the nearer bound for the junction voltage. Points
// that they leave too far from the root fail the certification and take the
// exact solver's other paths.
constexpr int CurrentSteps = 1;
constexpr int JunctionSteps = 1;
// The Taylor bound on the root holds while the junction voltage moves by at
// most this many thermal voltages between the estimate and the root: the
// curvature then grows by at most e^(1/8) < CurvatureGrowth across it.
constexpr double MaxReachInThermalVoltages = 0.125;
constexpr double CurvatureGrowth = 1.14;
// Beyond this the Lambert argument's log(1 + theta) equals log(theta).
constexpr double LogOfHugeTheta = 36;
constexpr double SmallestNormal = std::numeric_limits<double>::min();
constexpr double LargestSafe = std::numeric_limits<double>::max() / 4;

template <class L>
using Pair = PairOf<L>;

// What CurrentLanes and VoltageLanes give, lane by lane: CertifiedPoint's
// fields.
template <class L>
struct CertifiedLanes {
  using D = typename L::D;
  D Rounded;
  typename L::M Certain;
  D Offset, Uncertainty, Slope, Curvature, Root;
};

// A lane's cell, loaded from its FastCell.
template <class L>
struct CellLanes {
  using D = typename L::D;
  D Iph, IphLow, I0, I0Low, Gsh, GshLow, Rs, Vt, InverseVt, InverseVtLow, LambertLogScale;
  typename L::M Served;  // a single diode, I0 a normal double
};

template <class L>
[[gnu::always_inline]] inline CellLanes<L> LoadCells(const FastCell* const* cells) {
  const auto each = [&](auto member) { return L::Each([&](int i) { return cells[i]->*member; }); };
  const auto pairs = [&](auto member) { return L::Each([&](int i) { return cells[i]->Pairs.*member; }); };
  return CellLanes<L>{each(&FastCell::Iph),
                      pairs(&FastCell::PairTerms::IphLow),
                      each(&FastCell::I0),
                      pairs(&FastCell::PairTerms::I0Low),
                      each(&FastCell::Gsh),
                      pairs(&FastCell::PairTerms::GshLow),
                      each(&FastCell::Rs),
                      each(&FastCell::Vt),
                      pairs(&FastCell::PairTerms::InverseVtHigh),
                      pairs(&FastCell::PairTerms::InverseVtLow),
                      each(&FastCell::LambertLogScale),
                      pairs(&FastCell::PairTerms::Served) == 1.0};
}

// The junction's current h(d) = I0*(e^x - 1) + d*Gsh - Iph at x = d/Vt less
// a current I, as a pair, with e^x (as the pair gives it) and a bound on the
// error. The errors, in units of U = 2^-106: the pair exponential's 16U*e^x
// and its vanishing part, below U*I0; x's own error (d's 2U, 1/Vt's 8U, the
// product's 5U) moves e^x by 15U*|x|*e^x; taking one off 2U and multiplying
// by I0 5U of |e^x - 1|; the shunt's 7U of |d|*Gsh; and the three sums 3U
// each of results below M = I0*(e^x + 1) + |d|*Gsh + Iph + |I|. All of it
// lies within U*(I0*e^x*(16 + 15|x|) + 17*M), which NoiseUnits*U*(I0*e^x*
// (1 + |x|) + M) exceeds by a margin that also covers the bound's own
// roundings in double.
template <class L>
struct Residual {
  Pair<L> Value;
  typename L::D Exponential;  // e^x, its high part
  typename L::D X;            // x, its high part
  typename L::D Noise;
};

template <class L>
[[gnu::always_inline]] inline Residual<L> ResidualNoise(const CellLanes<L>& c, Pair<L> d, typename L::D I, Pair<L> e, typename L::D x,
                          Pair<L> value) {
  const auto magnitudes = c.I0 * (e.Hi + 1) + L::Abs(d.Hi) * c.Gsh + c.Iph + L::Abs(I);
  const auto noise = NoiseUnits * PairUnit * (c.I0 * e.Hi * (1 + L::Abs(x)) + magnitudes);
  return Residual<L>{value, e.Hi, x, noise};
}

template <class L>
[[gnu::always_inline]] inline Residual<L> JunctionResidual(const CellLanes<L>& c, Pair<L> d, typename L::D I) {
  const Pair<L> x = Multiply<L>(d, Pair<L>{c.InverseVt, c.InverseVtLow});
  const Pair<L> e = PairExp<L>(x);
  const Pair<L> diode = Multiply<L>(Pair<L>{c.I0, c.I0Low}, Add<L>(e, L::Splat(-1.0)));
  const Pair<L> shunt = Multiply<L>(d, Pair<L>{c.Gsh, c.GshLow});
  const Pair<L> value = Add<L>(Add<L>(diode, shunt), Add<L>(Pair<L>{-c.Iph, -c.IphLow}, -I));
  return ResidualNoise<L>(c, d, I, e, x.Hi, value);
}

// Whether q rounds as the exact value q + o + [-bound, bound] does: the
// offset and its bound lie strictly inside q's rounding interval, half the
// gaps to its neighbours either side. q must be a normal double away from
// the ends of the range.
template <class L>
[[gnu::always_inline]] inline typename L::M RoundsAs(typename L::D q, typename L::D o, typename L::D bound) {
  const auto magnitude = L::Abs(q);
  const auto unit = L::Power2(L::Min(L::ExponentField(magnitude), L::Splat(2046.0)) - 1075);
  const auto towardZero = L::Select(L::Significand(magnitude) == 1.0, unit * 0.5, unit);
  const auto positive = q > 0;
  const auto below = L::Select(positive, towardZero, unit);
  const auto above = L::Select(positive, unit, towardZero);
  const auto normal = L::And(magnitude >= 2 * SmallestNormal, magnitude < LargestSafe);
  return L::And(normal, L::And(o + bound < above * 0.5, o - bound > below * -0.5));
}

// The current at V: Newton steps in double from the explicit solution
// through Lambert's W, then the residual R(I) = h(V - I*Rs) - I as a pair at
// the double I they reached. R falls with slope -(1 + Rs*g), g the junction
// conductance, and is convex (R'' = Rs^2*h'' > 0), so the root lies within
// [delta, delta + c] of I, delta = R(I)/(1 + Rs*g) and c =
// max R''*(2b)^2/(2*(1 + Rs*g)) for a bound b on |delta|, as long as the
// junction voltage moves by at most an eighth of Vt (where max R'' <
// CurvatureGrowth*R''(I)) and c <= b (so that 2b bounds the step to the root).
// delta's computed value misses by its noise over the slope and a few
// roundings of the slope and the quotient (7u of it).
// W(e^y), Lambert's W of e^y, in double, also where e^y lies beyond the
// double range: Winitzki's approximation of W from log(1 + e^y), then two
// Newton steps on w + log(w) = y.
template <class L>
[[gnu::always_inline]] inline typename L::D LambertWOfExp(typename L::D y) {
  using D = typename L::D;
  using namespace estimates;
  const D lnOnePlus = L::Select(y > LogOfHugeTheta, y, Log1p<L>(Exp<L>(y)));
  D w = lnOnePlus * (1 - Log1p<L>(lnOnePlus) / (2 + lnOnePlus));
  for (int i = 0; i < 2; ++i) {
    const auto positive = w > 0;
    const D safe = L::Select(positive, w, L::Splat(1.0));
    w = L::Select(positive, w - (w + Log<L>(safe) - y) * w / (w + 1), w);
  }
  return w;
}

template <class L>
[[gnu::always_inline]] inline CertifiedLanes<L> CurrentLanes(const CellLanes<L>& c, typename L::D V) {
  using D = typename L::D;
  using namespace estimates;
  // The Lambert start of exact_fast_current.cpp, in lanes.
  const D a = 1 + c.Rs * c.Gsh;
  const D linear = (V * c.Gsh - c.Iph - c.I0) / a;
  const D lambert = linear + c.Vt / c.Rs * LambertWOfExp<L>(c.LambertLogScale + (V - linear * c.Rs) * c.InverseVt);
  D I = L::Select(lambert - lambert == 0.0, lambert, linear);
  for (int i = 0; i < CurrentSteps; ++i) {
    const D d = V - I * c.Rs;
    const D grown = Exp<L>(d * c.InverseVt);
    const D value = c.I0 * (grown - 1) - c.Iph + d * c.Gsh - I;
    I = I + value / (1 + c.Rs * (c.I0 * grown * c.InverseVt + c.Gsh));
  }
  // d = V - I*Rs as a pair: the product exactly, then two roundings of 2U.
  const Pair<L> product = TwoProduct<L>(I, c.Rs);
  const Pair<L> d = Add<L>(TwoSum<L>(V, -product.Hi), -product.Lo);
  const Residual<L> r = JunctionResidual<L>(c, d, I);
  const D diodeConductance = c.I0 * r.Exponential * c.InverseVt;
  const D conductance = diodeConductance + c.Gsh;
  const D spread = 1 + c.Rs * conductance;
  const D delta = r.Value.Hi / spread;
  const D deltaError = 1.01 * r.Noise / spread + 7 * DoubleUnit * L::Abs(delta);
  const D b = L::Abs(delta) + deltaError;
  const D curvature = CurvatureGrowth * c.Rs * c.Rs * diodeConductance * c.InverseVt;
  const D curvatureError = curvature * (2 * b) * (2 * b) / (2 * spread);
  const Pair<L> rounded = TwoSum<L>(I, delta);  // the offset exactly
  const D bound = deltaError + curvatureError;
  const auto settled =
      L::And(c.Served, L::And(r.X <= PairExpUpperLimit,
                              L::And(curvatureError <= b, c.Rs * 2 * b <= MaxReachInThermalVoltages * c.Vt)));
  const auto certain = L::And(settled, RoundsAs<L>(rounded.Hi, rounded.Lo, bound));
  return CertifiedLanes<L>{rounded.Hi, certain, rounded.Lo, bound, conductance / spread,
                           diodeConductance * c.InverseVt / (spread * spread * spread), rounded.Hi};
}

// The junction voltage d at which the cell carries I, h(d) = I, by Newton
// steps in double from its explicit solution through Lambert's W,
// d = s/Gsh - Vt*W(I0/(Gsh*Vt) * e^(s/(Gsh*Vt))) with s = I + Iph + I0, or
// without a shunt from the diode's Vt*log(1 + (I + Iph)/I0); then
// H(d) = h(d) - I as a pair at that double d. H rises with slope g and is
// convex, so the root lies within [delta - c, delta] of d, delta = -H(d)/g,
// c = max h''*(2b)^2/(2g), under the same conditions as the current's. The
// voltage d + I*Rs: I*Rs exactly, its sum with d as an exact pair, whose
// low part, with the product's and delta, rounds twice.
template <class L>
[[gnu::always_inline]] inline CertifiedLanes<L> VoltageLanes(const CellLanes<L>& c, typename L::D I) {
  using D = typename L::D;
  using namespace estimates;
  const D s = I + c.Iph + c.I0;
  const D shuntVoltage = s / c.Gsh;
  const D logScale = Log<L>(c.I0 / (c.Gsh * c.Vt));
  const D lambert = shuntVoltage - c.Vt * LambertWOfExp<L>(logScale + shuntVoltage * c.InverseVt);
  const D diode = c.Vt * Log1p<L>(L::Select(s > c.I0, s - c.I0, L::Splat(1.0)) / c.I0);
  D d = L::Select(lambert - lambert == 0.0, lambert, diode);
  for (int i = 0; i < JunctionSteps; ++i) {
    const D grown = Exp<L>(d * c.InverseVt);
    const D value = c.I0 * (grown - 1) - c.Iph + d * c.Gsh - I;
    d = d - value / (c.I0 * grown * c.InverseVt + c.Gsh);
  }
  const Residual<L> r = JunctionResidual<L>(c, Pair<L>{d, L::Splat(0.0)}, I);
  const D diodeConductance = c.I0 * r.Exponential * c.InverseVt;
  const D conductance = diodeConductance + c.Gsh;
  const D delta = -r.Value.Hi / conductance;
  const D deltaError = 1.01 * r.Noise / conductance + 7 * DoubleUnit * L::Abs(delta);
  const D b = L::Abs(delta) + deltaError;
  const D curvatureError = CurvatureGrowth * diodeConductance * c.InverseVt * (2 * b) * (2 * b) / (2 * conductance);
  const Pair<L> product = TwoProduct<L>(I, c.Rs);
  const Pair<L> sum = TwoSum<L>(d, product.Hi);
  const D tail = sum.Lo + (product.Lo + delta);
  const Pair<L> rounded = TwoSum<L>(sum.Hi, tail);
  const D bound = deltaError + curvatureError + 2 * DoubleUnit * (L::Abs(sum.Lo) + L::Abs(product.Lo) + L::Abs(delta));
  const auto settled = L::And(c.Served, L::And(r.X <= PairExpUpperLimit,
                                               L::And(curvatureError <= b, 2 * b <= MaxReachInThermalVoltages * c.Vt)));
  const auto certain = L::And(settled, RoundsAs<L>(rounded.Hi, rounded.Lo, bound));
  return CertifiedLanes<L>{rounded.Hi, certain, rounded.Lo, bound, conductance, diodeConductance * c.InverseVt, d + delta};
}

// The lanes of points [first, first + L::Width) of the arrays, the last point
// standing in for lanes beyond count.
template <class L, class Solve>
void SolveLanes(const FastCell* const* cells, const double* arguments, std::size_t count, CertifiedPoint* out,
                Solve solve) {
  for (std::size_t first = 0; first < count; first += L::Width) {
    const FastCell* laneCells[L::Width];
    double laneArguments[L::Width];
    for (int i = 0; i < L::Width; ++i) {
      const std::size_t k = first + i < count ? first + i : count - 1;
      laneCells[i] = cells[k];
      laneArguments[i] = arguments[k];
    }
    const CertifiedLanes<L> lanes =
        solve(LoadCells<L>(laneCells), L::Each([&](int i) { return laneArguments[i]; }));
    double rounded[L::Width], certain[L::Width], offset[L::Width], uncertainty[L::Width], slope[L::Width],
        curvature[L::Width], root[L::Width];
    L::Store(lanes.Rounded, rounded);
    L::Store(L::Select(lanes.Certain, L::Splat(1.0), L::Splat(0.0)), certain);
    L::Store(lanes.Offset, offset);
    L::Store(lanes.Uncertainty, uncertainty);
    L::Store(lanes.Slope, slope);
    L::Store(lanes.Curvature, curvature);
    L::Store(lanes.Root, root);
    for (int i = 0; i < L::Width && first + i < count; ++i) {
      out[first + i] =
          CertifiedPoint{rounded[i], certain[i] == 1.0, offset[i], uncertainty[i], slope[i], curvature[i], root[i]};
    }
  }
}

}  // namespace ivcurve::exact::points
