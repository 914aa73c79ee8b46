// The certified points against quadruple precision: the pair exponential
// within its bound, every certain current and voltage the double nearest the
// root, the vector lanes bit for bit the scalar path, and a curve bit for bit
// its points alone.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/exact_curve.h"
#include "core/exact_fast_current.h"
#include "core/exact_fast_voltage.h"
#include "core/exact_points.h"
#include "core/exact_points_kernel.h"
#include "core/exact_root.h"
#include "core/pair_exp.h"
#include "core/scalar_lanes.h"
#include "tests/core/plausible_cells.h"

namespace ivcurve::exact {
namespace {

using Quad = __float128;

TEST(PairExpTest, LiesWithinItsBoundOfQuadruplePrecision) {
  std::vector<double> arguments = {0,     0x1p-60, -0x1p-60, 0.0054152123481245725, -0.0054152123481245725,
                                   0.5,   -0.5,    1,        -1,                    36.04365338911715,
                                   -650,  -649.99, 700,      708.99,                709};
  std::mt19937_64 bits(7);
  std::uniform_real_distribution<double> uniform(-650, 709);
  for (int i = 0; i < 20000; ++i) arguments.push_back(uniform(bits));
  std::uniform_real_distribution<double> fraction(-1, 1);
  for (const double hi : arguments) {
    for (const double lo : {0.0, std::ldexp(fraction(bits), std::ilogb(hi == 0 ? 1 : hi) - 53)}) {
      if (hi == 0 && lo != 0) continue;
      const PairOf<ScalarLanes> e = PairExp<ScalarLanes>({hi, lo});
      const Quad exact = expq(static_cast<Quad>(hi) + lo);
      const Quad error = fabsq(static_cast<Quad>(e.Hi) + e.Lo - exact);
      EXPECT_LE(static_cast<double>(error), PairExpRoundoffs * 0x1p-106 * static_cast<double>(exact) + PairExpVanished)
          << "x = " << hi << " + " << lo;
    }
  }
  const PairOf<ScalarLanes> vanished = PairExp<ScalarLanes>({-700, 0});
  EXPECT_EQ(vanished.Hi, 0);
}

TEST(PairTermsTest, TheReciprocalOfVtIsWithinEightUnitsOfTwoToTheMinus106) {
  for (const CellParameters& p : PlausibleCells(200)) {
    const FastCell f(ValidatedCell(p));
    const Quad inverse = 1 / static_cast<Quad>(f.ExtendedCell.Vt);
    const Quad pair = static_cast<Quad>(f.Pairs.InverseVtHigh) + f.Pairs.InverseVtLow;
    EXPECT_LE(static_cast<double>(fabsq(pair / inverse - 1)), 8 * 0x1p-106);
  }
}

// The plausible cells at voltages from reverse bias to past open circuit,
// and the currents there.
struct Points {
  std::vector<CellParameters> Parameters;
  std::vector<FastCell> Cells;
  std::vector<const FastCell*> Of;
  std::vector<double> Voltages, Currents;
};

const Points& PlausiblePoints() {
  static const Points points = [] {
    constexpr int PerCell = 23;
    Points p;
    p.Parameters = PlausibleCells(1500);
    p.Cells.reserve(p.Parameters.size());
    for (const CellParameters& c : p.Parameters) p.Cells.emplace_back(ValidatedCell(c));
    for (std::size_t c = 0; c < p.Cells.size(); ++c) {
      const double voc = ComputeExactFigures(p.Parameters[c]).Voc;
      for (int k = 0; k < PerCell; ++k) {
        const double V = -0.3 + k * (voc + 0.35) / (PerCell - 1);
        p.Of.push_back(&p.Cells[c]);
        p.Voltages.push_back(V);
        p.Currents.push_back(ExactCurrent(p.Parameters[c], V));
      }
    }
    return p;
  }();
  return points;
}

// The roots in quadruple precision, Newton from the double answer, with the
// cell's extended coefficients.
Quad CurrentRoot(const Cell& c, double V, double I) {
  Quad current = I;
  for (int k = 0; k < 6; ++k) {
    const Quad d = V - current * static_cast<Quad>(c.Rs);
    const Quad e = expq(d / static_cast<Quad>(c.Vt));
    const Quad residual = static_cast<Quad>(c.I0) * (e - 1) + d * static_cast<Quad>(c.Gsh) - static_cast<Quad>(c.Iph) - current;
    current += residual / (1 + static_cast<Quad>(c.Rs) * (static_cast<Quad>(c.I0) * e / static_cast<Quad>(c.Vt) + static_cast<Quad>(c.Gsh)));
  }
  return current;
}

Quad VoltageRoot(const Cell& c, double I, double V) {
  Quad d = V - I * static_cast<Quad>(c.Rs);
  for (int k = 0; k < 6; ++k) {
    const Quad e = expq(d / static_cast<Quad>(c.Vt));
    const Quad residual = static_cast<Quad>(c.I0) * (e - 1) + d * static_cast<Quad>(c.Gsh) - static_cast<Quad>(c.Iph) - I;
    d -= residual / (static_cast<Quad>(c.I0) * e / static_cast<Quad>(c.Vt) + static_cast<Quad>(c.Gsh));
  }
  return d + I * static_cast<Quad>(c.Rs);
}

// Whether the quad root is too near a rounding midpoint for quad to decide.
bool NearMidpoint(Quad root) {
  const double nearest = static_cast<double>(root);
  const Quad offset = fabsq(root - nearest);
  const double gap = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return fabsq(offset - gap / 2.0) < fabsq(root) * 0x1p-100;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CertifiedPointsTest, EveryCertainCurrentIsTheDoubleNearestTheRoot) {
  const Points& p = PlausiblePoints();
  std::vector<CertifiedPoint> out(p.Voltages.size());
  CertifyCurrents(p.Of.data(), p.Voltages.data(), p.Voltages.size(), out.data());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!out[i].Certain) continue;
    const Quad root = CurrentRoot(p.Of[i]->ExtendedCell, p.Voltages[i], out[i].Rounded);
    if (NearMidpoint(root)) continue;
    ASSERT_TRUE(SameBits(out[i].Rounded, static_cast<double>(root))) << "point " << i << " V " << p.Voltages[i];
  }
}

TEST(CertifiedPointsTest, EveryCertainVoltageIsTheDoubleNearestTheRoot) {
  const Points& p = PlausiblePoints();
  std::vector<CertifiedPoint> out(p.Currents.size());
  CertifyVoltages(p.Of.data(), p.Currents.data(), p.Currents.size(), out.data());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!out[i].Certain) continue;
    const Quad root = VoltageRoot(p.Of[i]->ExtendedCell, p.Currents[i], out[i].Rounded);
    if (NearMidpoint(root)) continue;
    ASSERT_TRUE(SameBits(out[i].Rounded, static_cast<double>(root))) << "point " << i << " I " << p.Currents[i];
  }
}

void ExpectSamePoints(const std::vector<CertifiedPoint>& a, const std::vector<CertifiedPoint>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].Certain, b[i].Certain) << i;
    for (const auto field : {&CertifiedPoint::Rounded, &CertifiedPoint::Offset, &CertifiedPoint::Uncertainty,
                             &CertifiedPoint::Slope, &CertifiedPoint::Curvature, &CertifiedPoint::Root}) {
      ASSERT_TRUE(SameBits(a[i].*field, b[i].*field)) << i;
    }
  }
}

// Counts that fill no whole vector, one vector, and the wide ones.
// The bound that the certification rests on: the pair residual's error,
// measured against the residual in quadruple precision at the same current,
// within its Noise at every point.
TEST(CertifiedPointsTest, TheResidualsErrorLiesWithinItsNoise) {
  const Points& p = PlausiblePoints();
  for (std::size_t i = 0; i < p.Voltages.size(); ++i) {
    const points::CellLanes<ScalarLanes> c = points::LoadCells<ScalarLanes>(&p.Of[i]);
    if (!c.Served) continue;
    const double V = p.Voltages[i], I = p.Currents[i];
    const PairOf<ScalarLanes> product = TwoProduct<ScalarLanes>(I, c.Rs);
    const PairOf<ScalarLanes> d = Add<ScalarLanes>(TwoSum<ScalarLanes>(V, -product.Hi), -product.Lo);
    const points::Residual<ScalarLanes> r = points::JunctionResidual<ScalarLanes>(c, d, I);
    if (!(r.X <= PairExpUpperLimit)) continue;
    const Cell& cell = p.Of[i]->ExtendedCell;
    const Quad junction = V - static_cast<Quad>(I) * static_cast<Quad>(cell.Rs);
    const Quad exact = static_cast<Quad>(cell.I0) * expm1q(junction / static_cast<Quad>(cell.Vt)) +
                       junction * static_cast<Quad>(cell.Gsh) - static_cast<Quad>(cell.Iph) - I;
    const double error = static_cast<double>(fabsq(static_cast<Quad>(r.Value.Hi) + r.Value.Lo - exact));
    ASSERT_LE(error, r.Noise) << "point " << i;
  }
}

TEST(CertifiedPointsTest, TheVectorLanesGiveTheScalarPathsBits) {
  const Points& p = PlausiblePoints();
  for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{17}, p.Voltages.size()}) {
    std::vector<CertifiedPoint> lanes(count), scalar(count);
    CertifyCurrents(p.Of.data(), p.Voltages.data(), count, lanes.data());
    CertifyCurrentsOneByOne(p.Of.data(), p.Voltages.data(), count, scalar.data());
    ExpectSamePoints(lanes, scalar);
    CertifyVoltages(p.Of.data(), p.Currents.data(), count, lanes.data());
    CertifyVoltagesOneByOne(p.Of.data(), p.Currents.data(), count, scalar.data());
    ExpectSamePoints(lanes, scalar);
  }
}

TEST(CertifiedPointsTest, ACurveIsBitForBitItsPointsAlone) {
  const Points& p = PlausiblePoints();
  for (std::size_t c = 0; c < 200; ++c) {
    const CellParameters& cell = p.Parameters[c];
    std::vector<double> V(p.Voltages.begin() + 23 * c, p.Voltages.begin() + 23 * (c + 1));
    std::vector<double> I;
    TraceExactCurve(cell, V, [&](double, double current) { I.push_back(current); });
    for (std::size_t k = 0; k < V.size(); ++k) ASSERT_TRUE(SameBits(I[k], ExactCurrent(cell, V[k]))) << c << " " << k;
    std::size_t k = 0;
    TraceExactVoltages(cell, I, [&](double, double voltage) {
      ASSERT_TRUE(SameBits(voltage, ExactVoltage(cell, I[k]))) << c << " " << k;
      ++k;
    });
  }
}

TEST(CertifiedPointsTest, AVoltageThatIsNotFiniteEndsTheCurveAfterThePointsBeforeIt) {
  const CellParameters cell = PlausibleCells(1).front();
  const std::vector<double> V = {0.1, 0.2, NAN, 0.3};
  std::vector<double> handed;
  EXPECT_THROW(TraceExactCurve(cell, V, [&](double v, double) { handed.push_back(v); }), EInvalidParameter);
  EXPECT_EQ(handed, (std::vector<double>{0.1, 0.2}));
}

}  // namespace
}  // namespace ivcurve::exact
