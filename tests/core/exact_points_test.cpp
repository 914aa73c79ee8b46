// The certified points (exact_points.h) against quadruple precision (GCC's
// libquadmath): the pair exponential within its bound, the cells' pair terms,
// every certain current and voltage the double nearest its root, on curves and
// at hostile points; the vector lanes against the scalar path bit for bit; and
// the solver's calls that take the points, traced and alone.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/exact_fast_current.h"
#include "core/exact_fast_voltage.h"
#include "core/exact_points.h"
#include "core/exact_points_kernel.h"
#include "core/pair_exp.h"
#include "core/scalar_lanes.h"
#include "edge_cells.h"
#include "plausible_cells.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

using exact::CertifiedPoint;
using exact::FastCell;
using Quad = __float128;
using Pair = exact::PairOf<exact::ScalarLanes>;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double Largest = std::numeric_limits<double>::max();
constexpr double Smallest = std::numeric_limits<double>::denorm_min();
constexpr double SmallestNormal = std::numeric_limits<double>::min();
const Quad PairUnit = 0x1p-106;
const Quad QuadRoundoff = 0x1p-113;

// Draws from the generator's raw bits only, the same with every standard library.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : bits_(seed) {}
  double Uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(bits_() >> 11) * 0x1p-53;
  }

 private:
  std::mt19937_64 bits_;
};

std::uint64_t Bits(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double HalfUlp(double x) { return (std::nextafter(std::fabs(x), Infinity) - std::fabs(x)) / 2; }

std::string Text(Quad x) {
  char text[64];
  quadmath_snprintf(text, sizeof text, "%.36Qg", x);
  return text;
}

std::string Describe(const exact::Cell& c) {
  char text[256];
  std::snprintf(text, sizeof text, "Iph %.21Lg I0 %.21Lg Rs %.21Lg Gsh %.21Lg Vt %.21Lg I02 %.21Lg", c.Iph, c.I0,
                c.Rs, c.Gsh, c.Vt, c.I02);
  return text;
}

// ---------------------------------------------------------------------------
// The pair exponential.

// e^(hi + lo) in quadruple precision as a product, so that hi + lo, which may
// need more than its 113 bits, is never rounded: within a few units of 2^-113.
Quad QuadExp(const Pair& x) { return expq(x.Hi) * expq(x.Lo); }

// Arguments where the reduction x = (64m + j)*ln2/64 + r changes n, j or m,
// each the nearest double and its neighbours, with and without the low part
// that carries it to the exact boundary (the high part alone picks n, so r
// lands a little beyond ln2/128 there).
void AddReductionBoundaries(std::vector<Pair>& arguments) {
  const Quad step = logq(2) / 64;
  std::vector<int> steps;
  for (int n = -34; n <= 33; ++n) steps.push_back(n);
  for (const int m : {-937, -500, -2, -1, 1, 2, 500, 1000, 1022}) {
    for (const int n : {64 * m - 33, 64 * m - 32, 64 * m + 30, 64 * m + 31}) steps.push_back(n);
  }
  for (const int n : steps) {
    const Quad boundary = (n + static_cast<Quad>(0.5)) * step;
    const double hi = static_cast<double>(boundary);
    arguments.push_back({hi, 0});
    arguments.push_back({hi, static_cast<double>(boundary - hi)});
    arguments.push_back({std::nextafter(hi, Infinity), 0});
    arguments.push_back({std::nextafter(hi, -Infinity), 0});
    arguments.push_back({std::nextafter(std::nextafter(hi, Infinity), Infinity), -HalfUlp(hi)});
  }
}

std::vector<Pair> PairExpArguments() {
  constexpr double Lower = exact::PairExpLowerLimit;
  constexpr double Upper = exact::PairExpUpperLimit;
  std::vector<Pair> arguments = {
      {0, 0}, {-0.0, 0}, {Smallest, 0}, {-Smallest, 0}, {1e-300, 0}, {-1e-300, 0}, {0x1p-30, -0x1p-84},
      {-0x1p-40, 0x1p-94},
      // Around the lower limit, where the result vanishes, and below it.
      {Lower, 0}, {Lower, 1e-14}, {std::nextafter(Lower, 0.0), 0}, {std::nextafter(Lower, 0.0), -HalfUlp(Lower)},
      {std::nextafter(Lower, -Infinity), 0}, {-700, 0}, {-745.2, 0}, {-1e4, 0}, {-Largest, 0}, {-Infinity, 0},
      // Around the upper limit.
      {Upper, 0}, {Upper, HalfUlp(Upper)}, {Upper, -HalfUlp(Upper)}, {std::nextafter(Upper, 0.0), HalfUlp(Upper)},
      {708.39641853226408, 0},
      // Low parts of the largest magnitude, negative.
      {1, -0x1p-53}, {0.5, -0x1p-54}, {-1, -0x1p-54}, {100, -HalfUlp(100)}, {-100, -HalfUlp(100)},
      {700, -HalfUlp(700)}, {-600, -HalfUlp(600)}, {1e-5, -HalfUlp(1e-5)}, {-1e-5, -HalfUlp(1e-5)}};
  AddReductionBoundaries(arguments);
  constexpr int Spread = 3000;
  constexpr int NearZero = 1000;
  Draws draws(106);
  for (int i = 0; i < Spread; ++i) {
    const double hi = draws.Uniform(Lower, Upper);
    arguments.push_back({hi, HalfUlp(hi) * draws.Uniform(-1, 1)});
  }
  for (int i = 0; i < NearZero; ++i) {
    const double hi = std::copysign(std::exp2(draws.Uniform(-60, 3)), draws.Uniform(-1, 1));
    arguments.push_back({hi, HalfUlp(hi) * draws.Uniform(-1, 1)});
  }
  return arguments;
}

// Quadruple precision's own error, a few units of 2^-113, is allowed on top
// of the documented bound: an eighth of a unit of 2^-106.
constexpr double QuadUnitsOfPairUnit = 0.125;

TEST(CertifiedPoints, PairExpIsWithinItsBoundOfQuadruplePrecision) {
  for (const Pair& x : PairExpArguments()) {
    SCOPED_TRACE(testing::Message() << "x = " << testing::PrintToString(x.Hi) << " + "
                                    << testing::PrintToString(x.Lo));
    const Pair e = exact::PairExp<exact::ScalarLanes>(x);
    const Quad exact = QuadExp(x);
    const Quad error = fabsq(static_cast<Quad>(e.Hi) + e.Lo - exact);
    const Quad bound =
        (exact::PairExpRoundoffs + QuadUnitsOfPairUnit) * PairUnit * exact + exact::PairExpVanished;
    ASSERT_TRUE(error <= bound) << "e^x " << Text(exact) << ", got " << Text(static_cast<Quad>(e.Hi) + e.Lo)
                                << ": " << static_cast<double>(error / (PairUnit * exact)) << " units";
    if (x.Hi < exact::PairExpLowerLimit) {
      EXPECT_TRUE(Bits(e.Hi) == 0 && Bits(e.Lo) == 0) << e.Hi << " + " << e.Lo;
    }
  }
}

// ---------------------------------------------------------------------------
// The cells.

// Fixed sets of cells, built once: the plausible ones, the edge cells, a
// second diode on two of them, and one whose series resistance is so small
// that the diode's exponential nears overflow at a few tens of volts.
constexpr int PlausibleCount = 300;

exact::Cell WithSecondDiode(exact::Cell c) {
  c.I02 = 1e3L * c.I0;
  c.Vt2 = 2 * c.Vt;
  return c;
}

const CellParameters TinySeriesResistance{1, 0.01, 1e-295, 1e3, 1, 300, 1e-12};

const std::vector<FastCell>& TestCells() {
  static const std::vector<FastCell> cells = [] {
    std::vector<FastCell> made;
    for (const CellParameters& p : PlausibleCells(PlausibleCount)) made.emplace_back(exact::ValidatedCell(p));
    for (const CellParameters& p : EdgeCells) made.emplace_back(exact::ValidatedCell(p));
    made.emplace_back(WithSecondDiode(exact::ValidatedCell(EdgeCells[0])));
    made.emplace_back(WithSecondDiode(exact::ValidatedCell(PlausibleCells(1)[0])));
    made.emplace_back(exact::ValidatedCell(TinySeriesResistance));
    return made;
  }();
  return cells;
}

bool Serves(const FastCell& f) {
  return exact::IsSingleDiode(f.ExtendedCell) && f.Rs > 0 && f.I0 >= SmallestNormal;
}

TEST(CertifiedPoints, PairTermsHoldTheExtendedCoefficients) {
  for (const FastCell& f : TestCells()) {
    const exact::Cell& c = f.ExtendedCell;
    SCOPED_TRACE(Describe(c));
    EXPECT_TRUE(static_cast<Quad>(f.Iph) + f.Pairs.IphLow == static_cast<Quad>(c.Iph));
    EXPECT_TRUE(static_cast<Quad>(f.I0) + f.Pairs.I0Low == static_cast<Quad>(c.I0));
    EXPECT_TRUE(static_cast<Quad>(f.Gsh) + f.Pairs.GshLow == static_cast<Quad>(c.Gsh));
    // A pair, as the arithmetic takes it, and within 8 units of 2^-106 of
    // 1/Vt (the quotient in quadruple precision adds a unit of 2^-113).
    const double high = f.Pairs.InverseVtHigh;
    const double low = f.Pairs.InverseVtLow;
    EXPECT_LE(std::fabs(low), 0x1p-53 * std::fabs(high));
    const Quad inverse = 1 / static_cast<Quad>(c.Vt);
    EXPECT_TRUE(fabsq(static_cast<Quad>(high) + low - inverse) <= (8 * PairUnit + QuadRoundoff) * inverse)
        << static_cast<double>(fabsq(static_cast<Quad>(high) + low - inverse) / (PairUnit * inverse)) << " units";
    EXPECT_EQ(f.Pairs.Served, Serves(f) ? 1.0 : 0.0);
  }
}

// Voltages from reverse bias to past open circuit, spread evenly with a
// jitter so that every bit varies: top is where the diode alone would carry
// the photocurrent (1 V where that is no number).
std::vector<double> CurveVoltages(const FastCell& f, int count, Draws& draws) {
  const double estimate = f.Vt * std::log1p(f.Iph / f.I0);
  const double top = std::isfinite(estimate) && estimate > 0 ? estimate : 1;
  constexpr double From = -1.5, To = 1.35;
  std::vector<double> voltages;
  for (int i = 0; i < count; ++i) {
    voltages.push_back(top * (From + (To - From) * (i + draws.Uniform(0, 1)) / count));
  }
  return voltages;
}

// Points each on its own cell, the cells taking turns, so that neighbouring
// lanes hold different cells.
struct Points {
  std::vector<const FastCell*> Cells;
  std::vector<double> Arguments;
};

constexpr int VoltagesPerCell = 40;

// The voltages of every test cell's curve, and the currents the certified
// points give there (where they are finite).
const Points& CurvePointsAtVoltages() {
  static const Points points = [] {
    Draws draws(2027);
    const std::vector<FastCell>& cells = TestCells();
    std::vector<std::vector<double>> voltages;
    for (const FastCell& f : cells) voltages.push_back(CurveVoltages(f, VoltagesPerCell, draws));
    Points p;
    for (int k = 0; k < VoltagesPerCell; ++k) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        p.Cells.push_back(&cells[i]);
        p.Arguments.push_back(voltages[i][k]);
      }
    }
    return p;
  }();
  return points;
}

const Points& CurvePointsAtCurrents() {
  static const Points points = [] {
    const Points& atVoltages = CurvePointsAtVoltages();
    std::vector<CertifiedPoint> currents(atVoltages.Arguments.size());
    exact::CertifyCurrentsOneByOne(atVoltages.Cells.data(), atVoltages.Arguments.data(), currents.size(),
                                   currents.data());
    Points p;
    for (std::size_t i = 0; i < currents.size(); ++i) {
      if (!std::isfinite(currents[i].Rounded)) continue;
      p.Cells.push_back(atVoltages.Cells[i]);
      p.Arguments.push_back(currents[i].Rounded);
    }
    return p;
  }();
  return points;
}

// ---------------------------------------------------------------------------
// The vector lanes and the scalar path.

using Certify = void (*)(const FastCell* const*, const double*, std::size_t, CertifiedPoint*);

// The same double, zeros with the same sign; any two NaNs, whose sign and
// payload the processor takes from whichever operand it reads first, which
// the compiler orders as it likes in a commutative operation.
bool SameBits(double a, double b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

bool SameBits(const CertifiedPoint& a, const CertifiedPoint& b) {
  return SameBits(a.Rounded, b.Rounded) && a.Certain == b.Certain && SameBits(a.Offset, b.Offset) &&
         SameBits(a.Uncertainty, b.Uncertainty) && SameBits(a.Slope, b.Slope) &&
         SameBits(a.Curvature, b.Curvature) && SameBits(a.Root, b.Root);
}

std::string Fields(const CertifiedPoint& p) {
  return testing::PrintToString(p.Rounded) + (p.Certain ? " certain" : " uncertain") + ", offset " +
         testing::PrintToString(p.Offset) + ", uncertainty " + testing::PrintToString(p.Uncertainty) +
         ", slope " + testing::PrintToString(p.Slope) + ", curvature " + testing::PrintToString(p.Curvature) +
         ", root " + testing::PrintToString(p.Root);
}

// A point no certification gives: a NaN with a payload of its own.
CertifiedPoint Sentinel() {
  double marked;
  const std::uint64_t bits = 0x7ff8'dead'beef'0001;
  std::memcpy(&marked, &bits, sizeof marked);
  return CertifiedPoint{marked, true, marked, marked, marked, marked, marked};
}

// The points certified in pieces of counts that are not multiples of the
// lane width (and some that are), each piece into a buffer whose points
// beyond the count must stay as they were.
std::vector<CertifiedPoint> InPieces(Certify certify, const Points& points) {
  constexpr std::size_t Counts[] = {1, 3, 17, 31, 32, 33, 64, 100, 255, 7, 2, 257};
  constexpr std::size_t Guard = 40;
  const std::size_t total = points.Arguments.size();
  const CertifiedPoint sentinel = Sentinel();
  std::vector<CertifiedPoint> out;
  for (std::size_t first = 0, k = 0; first < total; first += Counts[k % std::size(Counts)], ++k) {
    const std::size_t count = std::min(Counts[k % std::size(Counts)], total - first);
    std::vector<CertifiedPoint> piece(count + Guard, sentinel);
    certify(points.Cells.data() + first, points.Arguments.data() + first, count, piece.data());
    for (std::size_t i = count; i < piece.size(); ++i) {
      const CertifiedPoint& p = piece[i];
      EXPECT_TRUE(Bits(p.Rounded) == Bits(sentinel.Rounded) && p.Certain && Bits(p.Offset) == Bits(sentinel.Offset) &&
                  Bits(p.Uncertainty) == Bits(sentinel.Uncertainty) && Bits(p.Slope) == Bits(sentinel.Slope) &&
                  Bits(p.Curvature) == Bits(sentinel.Curvature) && Bits(p.Root) == Bits(sentinel.Root))
          << "written beyond a piece of " << count << " points";
    }
    out.insert(out.end(), piece.begin(), piece.begin() + count);
  }
  return out;
}

// The scalar path over all the points at once, and the lanes over all of
// them at once and in pieces: every field the same bits.
void ExpectLanesGiveTheScalarBits(Certify lanes, Certify scalar, const Points& points) {
  const std::size_t total = points.Arguments.size();
  std::vector<CertifiedPoint> expected(total), whole(total);
  scalar(points.Cells.data(), points.Arguments.data(), total, expected.data());
  lanes(points.Cells.data(), points.Arguments.data(), total, whole.data());
  const std::vector<CertifiedPoint> pieces = InPieces(lanes, points);
  for (std::size_t i = 0; i < total; ++i) {
    ASSERT_TRUE(SameBits(whole[i], expected[i]) && SameBits(pieces[i], expected[i]))
        << Describe(points.Cells[i]->ExtendedCell) << " at " << testing::PrintToString(points.Arguments[i])
        << ": lanes " << Fields(whole[i]) << "; in pieces " << Fields(pieces[i]) << "; scalar "
        << Fields(expected[i]);
  }
}

TEST(CertifiedPoints, VectorLanesGiveTheScalarBits) {
  {
    SCOPED_TRACE("currents");
    ExpectLanesGiveTheScalarBits(exact::CertifyCurrents, exact::CertifyCurrentsOneByOne, CurvePointsAtVoltages());
  }
  {
    SCOPED_TRACE("voltages");
    ExpectLanesGiveTheScalarBits(exact::CertifyVoltages, exact::CertifyVoltagesOneByOne, CurvePointsAtCurrents());
  }
}

// ---------------------------------------------------------------------------
// The references in quadruple precision.

// The residual F = h(V - I*Rs) - I at terminal voltage V and current I in
// quadruple precision, with the cell's extended coefficients (single or two
// diodes: the other terms are off in every test cell), and the magnitudes
// that its evaluation rounds, the products' and the quotient's reaching it
// through the conductance and the exponential.
struct QuadResidual {
  Quad Value;
  Quad Terms;
};

QuadResidual QuadResidualAt(const exact::Cell& c, Quad V, Quad I) {
  const Quad Gsh = c.Gsh, Iph = c.Iph;
  const Quad drop = I * static_cast<Quad>(c.Rs);
  const Quad d = V - drop;
  Quad value = d * Gsh - Iph - I;
  Quad terms = 2 * fabsq(d) * Gsh + fabsq(Iph) + fabsq(I);
  Quad conductance = Gsh;
  const auto addDiode = [&](Quad I0, Quad Vt) {
    if (I0 == 0) return;
    const Quad x = d / Vt;
    const Quad grown = I0 * expq(x);
    value += I0 * expm1q(x);
    terms += grown * (1 + fabsq(x)) + I0;
    conductance += grown / Vt;
  };
  addDiode(c.I0, c.Vt);
  addDiode(c.I02, c.Vt2);
  return QuadResidual{value, terms + conductance * (fabsq(drop) + fabsq(d))};
}

// The evaluation above rounds by a few units of 2^-113 of its terms; at
// 2^-106 of them (128 units) its sign is the exact residual's. Closer to
// zero the root lies so near the point that quadruple precision cannot tell
// on which side, and the point decides nothing.
const Quad QuadTolerance = 0x1p-106;
// The solver's other paths work in extended precision (2^-64) and decide
// within a few tens of its units; their answers are held to that.
const Quad ExtendedTolerance = 0x1p-58;

int SettledSign(const QuadResidual& r, Quad tolerance) {
  if (isinfq(r.Value) || fabsq(r.Value) > tolerance * r.Terms) return r.Value > 0 ? 1 : -1;
  return 0;
}

// On which side of a point the root lies, as far as quadruple precision
// settles it: +1 above, -1 below, 0 too near to tell. F falls with I at a
// fixed V and rises with V at a fixed I.
using Side = std::function<int(Quad)>;

Side CurrentSide(const exact::Cell& c, double V, Quad tolerance) {
  return [&c, V, tolerance](Quad I) { return SettledSign(QuadResidualAt(c, V, I), tolerance); };
}

Side VoltageSide(const exact::Cell& c, double I, Quad tolerance) {
  return [&c, I, tolerance](Quad V) { return -SettledSign(QuadResidualAt(c, V, I), tolerance); };
}

// The double nearest the root is the result exactly where the root lies
// between the midpoints to its neighbours (exact in quadruple precision): the
// sign of the residual at each says so, without solving for the root, also
// where quadruple precision could not hold the root itself (far forward,
// where V - I*Rs cancels far below V). What contradicts the result, or null.
const char* RoundingMiss(double rounded, const Side& side) {
  const Quad below = (static_cast<Quad>(rounded) + std::nextafter(rounded, -Infinity)) / 2;
  const Quad above = (static_cast<Quad>(rounded) + std::nextafter(rounded, Infinity)) / 2;
  if (side(below) < 0) return "the root lies below the midpoint to the double beneath";
  if (side(above) > 0) return "the root lies above the midpoint to the double over it";
  return nullptr;
}

// A certain point also says that the root lies within Uncertainty of
// Rounded + Offset (widened by the rounding of those sums in quadruple
// precision).
const char* IntervalMiss(const CertifiedPoint& p, const Side& side) {
  const Quad centre = static_cast<Quad>(p.Rounded) + p.Offset;
  const Quad reach = p.Uncertainty + 4 * QuadRoundoff * fabsq(centre);
  if (side(centre - reach) < 0) return "the root lies below Rounded + Offset - Uncertainty";
  if (side(centre + reach) > 0) return "the root lies above Rounded + Offset + Uncertainty";
  return nullptr;
}

const char* CertainMiss(const CertifiedPoint& p, const Side& side) {
  if (const char* miss = RoundingMiss(p.Rounded, side)) return miss;
  return IntervalMiss(p, side);
}

// Certifies the points on the lanes and holds every certain one to
// quadruple precision.
void ExpectCertainPointsAreTheNearestDoubles(Certify certify, const Points& points, bool currents) {
  const std::size_t total = points.Arguments.size();
  std::vector<CertifiedPoint> out(total);
  certify(points.Cells.data(), points.Arguments.data(), total, out.data());
  for (std::size_t i = 0; i < total; ++i) {
    if (!out[i].Certain) continue;
    const exact::Cell& c = points.Cells[i]->ExtendedCell;
    const double argument = points.Arguments[i];
    const Side side =
        currents ? CurrentSide(c, argument, QuadTolerance) : VoltageSide(c, argument, QuadTolerance);
    const char* miss = CertainMiss(out[i], side);
    ASSERT_EQ(miss, nullptr) << miss << ": " << Describe(c) << (currents ? " at V " : " at I ")
                             << testing::PrintToString(argument) << ": " << Fields(out[i]);
  }
}

TEST(CertifiedPoints, CertainCurrentsAreTheNearestDoubles) {
  ExpectCertainPointsAreTheNearestDoubles(exact::CertifyCurrents, CurvePointsAtVoltages(), true);
}

TEST(CertifiedPoints, CertainVoltagesAreTheNearestDoubles) {
  ExpectCertainPointsAreTheNearestDoubles(exact::CertifyVoltages, CurvePointsAtCurrents(), false);
}


// ---------------------------------------------------------------------------
// The solver's calls that take the points.

double LoneCurrent(const FastCell& f, double V) { return exact::SolvedCurrent(f, V, std::nullopt).Current; }

// What a trace hands on, up to the first error, against one lone call per
// argument up to the first that raises: the same count, bit for bit.
template <class Lone, class Trace>
void ExpectTraceGivesLoneCalls(const FastCell& f, const std::vector<double>& arguments, Lone lone, Trace trace) {
  std::vector<double> expected;
  for (const double argument : arguments) {
    try {
      expected.push_back(lone(f, argument));
    } catch (const Exception&) {
      break;
    }
  }
  std::vector<double> traced;
  try {
    trace(f, arguments, [&](double, double result) { traced.push_back(result); });
  } catch (const Exception&) {
  }
  ASSERT_EQ(traced.size(), expected.size()) << Describe(f.ExtendedCell);
  for (std::size_t i = 0; i < traced.size(); ++i) {
    ASSERT_EQ(Bits(traced[i]), Bits(expected[i]))
        << Describe(f.ExtendedCell) << " at " << testing::PrintToString(arguments[i]) << ": traced "
        << testing::PrintToString(traced[i]) << ", alone " << testing::PrintToString(expected[i]);
  }
}

// Enough points for several blocks of a trace, with jumps and repeats.
constexpr int TracedPoints = 600;
constexpr int TracedCells = 24;

std::vector<const FastCell*> TracedCellSet() {
  const std::vector<FastCell>& cells = TestCells();
  std::vector<const FastCell*> chosen;
  for (int i = 0; i < TracedCells; ++i) chosen.push_back(&cells[i]);
  for (std::size_t i = PlausibleCount; i < cells.size(); ++i) chosen.push_back(&cells[i]);
  return chosen;
}

std::vector<double> TracedVoltages(const FastCell& f, Draws& draws) {
  std::vector<double> voltages = CurveVoltages(f, TracedPoints, draws);
  voltages.insert(voltages.begin() + 300, {voltages[10], voltages[500], voltages[500], 0, -0.0});
  return voltages;
}

TEST(CertifiedPoints, TracesGiveTheLoneCallsBitForBit) {
  Draws draws(256);
  for (const FastCell* f : TracedCellSet()) {
    const std::vector<double> voltages = TracedVoltages(*f, draws);
    ExpectTraceGivesLoneCalls(*f, voltages, LoneCurrent, exact::TraceCurrents);
    std::vector<double> currents;
    try {
      exact::TraceCurrents(*f, voltages, [&](double, double I) { currents.push_back(I); });
    } catch (const Exception&) {
    }
    currents.push_back(-2 * f->Iph);
    ExpectTraceGivesLoneCalls(*f, currents, exact::SolvedVoltage, exact::TraceVoltages);
  }
}

// A trace hands on every point before its first argument that is not finite,
// in the first block of points or a later one, then raises naming it.
TEST(CertifiedPoints, ATraceRaisesAtItsFirstNonFiniteArgumentAfterThePointsBeforeIt) {
  const double NotANumber = std::numeric_limits<double>::quiet_NaN();
  const std::vector<FastCell>& cells = TestCells();
  const FastCell* traced[] = {&cells[0], &cells[PlausibleCount], &cells[PlausibleCount + 1]};  // the last lacks Rs
  constexpr std::size_t Positions[] = {0, 3, 255, 256, 300};
  Draws draws(99);
  for (const FastCell* f : traced) {
    SCOPED_TRACE(Describe(f->ExtendedCell));
    const std::vector<double> voltages = CurveVoltages(*f, 400, draws);
    std::vector<double> currents;
    for (const double V : voltages) currents.push_back(LoneCurrent(*f, V));
    for (const std::size_t at : Positions) {
      for (const double bad : {NotANumber, Infinity}) {
        const std::string value = std::isnan(bad) ? "nan" : "inf";
        SCOPED_TRACE(testing::Message() << value << " at " << at);
        std::vector<double> withBad = voltages;
        withBad[at] = bad;
        std::vector<double> handed;
        EXPECT_ERROR(exact::TraceCurrents(*f, withBad, [&](double, double I) { handed.push_back(I); }),
                     EInvalidParameter, "厳密解の定義域外のパラメータです (V = " + value + ")");
        ASSERT_EQ(handed.size(), at);
        for (std::size_t i = 0; i < at; ++i) ASSERT_EQ(Bits(handed[i]), Bits(currents[i])) << "at " << i;
        withBad = currents;
        withBad[at] = bad;
        handed.clear();
        EXPECT_ERROR(exact::TraceVoltages(*f, withBad, [&](double, double V) { handed.push_back(V); }),
                     EInvalidParameter, "厳密解の定義域外のパラメータです (I = " + value + ")");
        ASSERT_EQ(handed.size(), at);
        for (std::size_t i = 0; i < at; ++i) {
          ASSERT_EQ(Bits(handed[i]), Bits(exact::SolvedVoltage(*f, currents[i]))) << "at " << i;
        }
      }
    }
  }
}

// The cells the lanes do not serve (no series resistance, no diode, a
// saturation current below the normal doubles, a second diode) are never
// certain, on the lanes or on one double, and the solver still gives the
// double nearest the root up to extended precision's noise.
TEST(CertifiedPoints, UnservedCellsAreNeverCertainAndStillSolved) {
  Draws draws(404);
  for (const FastCell& f : TestCells()) {
    if (Serves(f)) continue;
    const exact::Cell& c = f.ExtendedCell;
    SCOPED_TRACE(Describe(c));
    ASSERT_EQ(f.Pairs.Served, 0.0);
    const std::vector<double> voltages = CurveVoltages(f, VoltagesPerCell, draws);
    std::vector<double> currents;
    for (const double V : voltages) {
      const double I = LoneCurrent(f, V);
      const char* miss = RoundingMiss(I, CurrentSide(c, V, ExtendedTolerance));
      EXPECT_EQ(miss, nullptr) << miss << " at V " << testing::PrintToString(V) << ": "
                               << testing::PrintToString(I);
      currents.push_back(I);
    }
    for (const double I : currents) {
      const double V = exact::SolvedVoltage(f, I);
      const char* miss = RoundingMiss(V, VoltageSide(c, I, ExtendedTolerance));
      EXPECT_EQ(miss, nullptr) << miss << " at I " << testing::PrintToString(I) << ": "
                               << testing::PrintToString(V);
    }
    const std::vector<const FastCell*> cells(voltages.size(), &f);
    for (const Certify certify : {exact::CertifyCurrents, exact::CertifyCurrentsOneByOne, exact::CertifyVoltages,
                                  exact::CertifyVoltagesOneByOne}) {
      const bool atVoltages = certify == exact::CertifyCurrents || certify == exact::CertifyCurrentsOneByOne;
      const std::vector<double>& arguments = atVoltages ? voltages : currents;
      std::vector<CertifiedPoint> out(arguments.size());
      certify(cells.data(), arguments.data(), arguments.size(), out.data());
      for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FALSE(out[i].Certain) << "at " << arguments[i];
    }
  }
}

// ---------------------------------------------------------------------------
// Hostile points.

// The open-circuit voltage in quadruple precision: Newton on h(d) = 0 from
// where the diode alone would carry the photocurrent, above the root, from
// which the steps of a rising convex h fall to it.
Quad QuadOpenCircuit(const exact::Cell& c) {
  constexpr int Steps = 60;
  const Quad Iph = c.Iph, I0 = c.I0, Gsh = c.Gsh, Vt = c.Vt;
  Quad d = Vt * log1pq(Iph / I0);
  for (int i = 0; i < Steps; ++i) d -= (I0 * expm1q(d / Vt) + d * Gsh - Iph) / (I0 * expq(d / Vt) / Vt + Gsh);
  return d;
}

// Diode exponents x = d/Vt from well inside the pairs' range to past where
// e^x overflows a double.
constexpr double ForwardExponents[] = {300, 600, 700, 705, 708, 708.9, 709, 709.1, 709.5, 709.78, 710, 720, 745, 800};

void AddFinite(std::vector<double>& to, Quad x) {
  if (std::isfinite(static_cast<double>(x))) to.push_back(static_cast<double>(x));
}

// Voltages near open circuit, where the current's terms cancel to nothing;
// far forward, where the diode's exponential nears overflow (with the voltage
// that carries it through Rs); far beyond; and deep in reverse.
std::vector<double> HostileVoltages(const exact::Cell& c) {
  const Quad Iph = c.Iph, I0 = c.I0, Rs = c.Rs, Gsh = c.Gsh, Vt = c.Vt;
  std::vector<double> voltages;
  const double voc = static_cast<double>(QuadOpenCircuit(c));
  double below = voc, above = voc;
  voltages.push_back(voc);
  for (int k = 0; k < 16; ++k) {
    voltages.push_back(below = std::nextafter(below, -Infinity));
    voltages.push_back(above = std::nextafter(above, Infinity));
  }
  for (const double s : {0x1p-45, 0x1p-35, 0x1p-25, 1e-6, 1e-3}) {
    voltages.push_back(voc * (1 + s));
    voltages.push_back(voc * (1 - s));
  }
  for (const double x : ForwardExponents) {
    const Quad d = x * Vt;
    AddFinite(voltages, d + Rs * (I0 * expm1q(x) + d * Gsh - Iph));
  }
  for (const double V : {1e10, 1e50, 1e100, 1e200, 1e300, Largest, -10.0, -1e3, -1e6, -1e12, -1e50, -1e100, -1e300,
                         -Largest}) {
    voltages.push_back(V);
  }
  return voltages;
}

// Currents near zero; far forward, to where the diode's exponential nears
// overflow and beyond; and deep in reverse, around the most a cell without
// a shunt can carry.
std::vector<double> HostileCurrents(const exact::Cell& c) {
  const double Iph = static_cast<double>(c.Iph);
  std::vector<double> currents = {0, -0.0, Smallest, -Smallest, SmallestNormal, -SmallestNormal, 1e-300, -1e-300};
  for (const double s : {0x1p-60, 0x1p-40, 0x1p-20}) {
    currents.push_back(s * Iph);
    currents.push_back(-s * Iph);
  }
  for (const double x : ForwardExponents) AddFinite(currents, static_cast<Quad>(c.I0) * expq(x));
  const double carried = static_cast<double>(-(c.Iph + c.I0));
  double below = carried, above = carried;
  currents.push_back(carried);
  for (int k = 0; k < 4; ++k) {
    currents.push_back(below = std::nextafter(below, -Infinity));
    currents.push_back(above = std::nextafter(above, Infinity));
  }
  for (const double s : {1 + 0x1p-30, 1 - 0x1p-30, 1.5, 2.0, 1e3}) currents.push_back(-s * Iph);
  for (const double I : {1e10, 1e100, 1e300, Largest, -1e10, -1e100, -1e300, -Largest}) currents.push_back(I);
  return currents;
}

TEST(CertifiedPoints, HostilePointsAreNeverWronglyCertain) {
  const std::vector<FastCell>& cells = TestCells();
  constexpr int HostileCells = 12;
  std::vector<const FastCell*> chosen;
  for (int i = 0; i < HostileCells; ++i) chosen.push_back(&cells[i]);
  for (std::size_t i = PlausibleCount; i < cells.size(); ++i) {
    if (Serves(cells[i])) chosen.push_back(&cells[i]);
  }
  Points atVoltages, atCurrents;
  for (const FastCell* f : chosen) {
    for (const double V : HostileVoltages(f->ExtendedCell)) {
      atVoltages.Cells.push_back(f);
      atVoltages.Arguments.push_back(V);
    }
    for (const double I : HostileCurrents(f->ExtendedCell)) {
      atCurrents.Cells.push_back(f);
      atCurrents.Arguments.push_back(I);
    }
  }
  {
    SCOPED_TRACE("currents");
    ExpectLanesGiveTheScalarBits(exact::CertifyCurrents, exact::CertifyCurrentsOneByOne, atVoltages);
    ExpectCertainPointsAreTheNearestDoubles(exact::CertifyCurrents, atVoltages, true);
  }
  {
    SCOPED_TRACE("voltages");
    ExpectLanesGiveTheScalarBits(exact::CertifyVoltages, exact::CertifyVoltagesOneByOne, atCurrents);
    ExpectCertainPointsAreTheNearestDoubles(exact::CertifyVoltages, atCurrents, false);
  }
}

}  // namespace
}  // namespace ivcurve

namespace ivcurve {
namespace {

// The bound that every certainty rests on: the pair residual's error,
// against the residual in quadruple precision at the same point, within its
// computed noise at every curve point of the test cells (a bound shrunk to a
// sixty-fourth thousandth of itself fails here).
TEST(CertifiedPoints, TheResidualsErrorLiesWithinItsNoise) {
  using Lanes = exact::ScalarLanes;
  const Points& p = CurvePointsAtVoltages();
  for (std::size_t i = 0; i < p.Arguments.size(); ++i) {
    const exact::points::CellLanes<Lanes> c = exact::points::LoadCells<Lanes>(&p.Cells[i]);
    if (!c.Served) continue;
    const double V = p.Arguments[i];
    const double I = exact::SolvedCurrent(*p.Cells[i], V, std::nullopt).Current;
    if (!std::isfinite(I)) continue;
    const Pair product = exact::TwoProduct<Lanes>(I, c.Rs);
    const Pair d = exact::Add<Lanes>(exact::TwoSum<Lanes>(V, -product.Hi), -product.Lo);
    const exact::points::Residual<Lanes> r = exact::points::JunctionResidual<Lanes>(c, d, I);
    if (!(r.X <= exact::PairExpUpperLimit)) continue;
    const exact::Cell& cell = p.Cells[i]->ExtendedCell;
    const Quad junction = V - static_cast<Quad>(I) * static_cast<Quad>(cell.Rs);
    const Quad residual = static_cast<Quad>(cell.I0) * expm1q(junction / static_cast<Quad>(cell.Vt)) +
                          junction * static_cast<Quad>(cell.Gsh) - static_cast<Quad>(cell.Iph) - I;
    const double error = static_cast<double>(fabsq(static_cast<Quad>(r.Value.Hi) + r.Value.Lo - residual));
    ASSERT_LE(error, r.Noise) << "point " << i << " V " << V;
  }
}

}  // namespace
}  // namespace ivcurve
