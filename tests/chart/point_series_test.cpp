/*
 * Pins down how TPointSeries orders its points: ascending X, equal X in the order added, with
 * AddXY returning the index the point took. Small tables state the results outright, while
 * generated sequences go through the series and LiteralPointSeries side by side. Y often carries a
 * serial number, so the Y values read back show where each point went. The remaining tests cover
 * run tags, the Y range, Clear, change notices and a bad index.
 */
#include "chart/point_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "tests/chart/literal_point_series.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

std::vector<double> XValues(const TPointSeries& series) {
  std::vector<double> xs;
  for (int i = 0; i < series.Count(); ++i) xs.push_back(series.XValue(i));
  return xs;
}

std::vector<double> YValues(const TPointSeries& series) {
  std::vector<double> ys;
  for (int i = 0; i < series.Count(); ++i) ys.push_back(series.YValue(i));
  return ys;
}

struct AddPointCase {
  const char* Name;
  std::vector<double> Xs;              // added in this order, Y = position in this list
  std::vector<int> ExpectedIndices;    // returned by each add
  std::vector<double> ExpectedYOrder;  // Y values in stored order
};

// Names the case in test listings.
void PrintTo(const AddPointCase& c, std::ostream* out) { *out << c.Name; }

class AddPointOrder : public ::testing::TestWithParam<AddPointCase> {};

TEST_P(AddPointOrder, ReturnsIndexAndKeepsAscendingXWithEqualXInAddOrder) {
  const AddPointCase& c = GetParam();
  TPointSeries series;
  std::vector<int> indices;
  for (std::size_t i = 0; i < c.Xs.size(); ++i) {
    indices.push_back(series.AddXY(c.Xs[i], static_cast<double>(i)));
  }
  EXPECT_EQ(indices, c.ExpectedIndices);
  EXPECT_EQ(YValues(series), c.ExpectedYOrder);
}

// In EqualGoesAfterAllEquals the last 2 goes before the 3 but behind both earlier 2s, at index 3,
// so its Y of 4 is stored ahead of the 3. Minus zero compares equal to zero, so that case keeps
// plain add order.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddPointOrder,
    ::testing::Values(
        AddPointCase{"Ascending", {1, 2, 3}, {0, 1, 2}, {0, 1, 2}},
        AddPointCase{"Descending", {3, 2, 1}, {0, 0, 0}, {2, 1, 0}},
        AddPointCase{"EqualX", {5, 5, 5}, {0, 1, 2}, {0, 1, 2}},
        AddPointCase{"EqualGoesAfterAllEquals", {1, 2, 2, 3, 2}, {0, 1, 2, 3, 3}, {0, 1, 2, 4, 3}},
        AddPointCase{"BelowEveryX", {0.1, 0.2, -0.5}, {0, 1, 0}, {2, 0, 1}},
        AddPointCase{"NegativeAndPositiveZero", {0.0, -0.0, 0.0}, {0, 1, 2}, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<AddPointCase>& info) { return info.param.Name; });

TEST(PointSeries, SecondRunOfSameVoltagesAlternatesWithTheFirst) {
  constexpr int Samples = 1100;
  TPointSeries series;
  for (int k = 0; k < Samples; ++k) series.AddXY(-0.2 + k * 0.001, 1.0);
  for (int k = 0; k < Samples; ++k) {
    // Before this add, k pairs fill indices 0 to 2k - 1 and the first run's point with the same X
    // is at 2k, so the new one takes 2k + 1: 7 for k = 3. Both loops must compute X by the same
    // expression, or the doubles might not be exactly equal.
    ASSERT_EQ(series.AddXY(-0.2 + k * 0.001, 2.0), 2 * k + 1) << "sample " << k;
  }
  for (int i = 0; i < series.Count(); ++i) {
    ASSERT_EQ(series.YValue(i), i % 2 == 0 ? 1.0 : 2.0) << "index " << i;
  }
}

// The storage against the literal lists: every returned index and, at the end,
// every stored point. The sequences mix overlaid runs, draws from a few values
// (many equal X), descending runs, and the odd NaN or infinity.
TEST(PointSeries, MatchesLiteralListsOnGeneratedSequences) {
  constexpr int Sequences = 60;
  constexpr unsigned Seed = 20240611;
  std::mt19937 rng(Seed);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int sequence = 0; sequence < Sequences; ++sequence) {
    TPointSeries series;
    LiteralPointSeries literal;
    const int length = std::uniform_int_distribution<int>(1, 4000)(rng);
    const int pattern = sequence % 4;
    std::uniform_int_distribution<int> fewValues(0, 9);
    std::uniform_real_distribution<double> anyValue(-1, 1);
    std::uniform_int_distribution<int> rare(0, 999);
    for (int i = 0; i < length; ++i) {
      double x = 0;
      switch (pattern) {
        case 0: x = -0.2 + (i % 1100) * 0.001; break;  // overlaid runs
        case 1:
          x = fewValues(rng) * 0.5;
          break;
        case 2:
          x = anyValue(rng);
          break;
        default:
          // X falls by 0.25 a point while the added 0 to 9 scatters it by up to 36 steps, so
          // inserts fall near the front without always being first, and ties occur.
          x = -i * 0.25 + fewValues(rng);
          break;
      }
      const int odd = rare(rng);
      // Comparisons with NaN are false, so in the literal rule a NaN is appended and later stops
      // the backward scan. Past one, the list is no longer sorted as a whole, which is why the
      // expected index comes from the literal lists and not from a sort.
      if (pattern == 2 && odd == 0) x = nan;
      if (pattern == 2 && odd == 1) x = inf;
      if (pattern == 2 && odd == 2) x = -inf;
      const double y = i;
      const TColor color = static_cast<TColor>(i % 3 == 0 ? clTeeColor : i);
      const std::string label = i % 7 == 0 ? std::to_string(i) : std::string();
      ASSERT_EQ(series.AddXY(x, y, label, color), literal.AddXY(x, y, label, color))
          << "sequence " << sequence << ", point " << i << ", X " << x;
    }
    ASSERT_EQ(series.Count(), static_cast<int>(literal.X.size()));
    for (int i = 0; i < series.Count(); ++i) {
      const double x = series.XValue(i);
      ASSERT_TRUE(x == literal.X[i] || (std::isnan(x) && std::isnan(literal.X[i])))
          << "sequence " << sequence << ", index " << i;
      ASSERT_EQ(series.YValue(i), literal.Y[i]) << "sequence " << sequence << ", index " << i;
      ASSERT_EQ(series.ValueColor(i), literal.Color[i]);
      ASSERT_EQ(series.Label(i), literal.Label[i]);
    }
  }
}

// A point's tag moves with it through inserts in the middle and block splits,
// among untagged and labelled points and a NaN; both ways of reading give the
// same tags.
TEST(PointSeries, EveryTagStaysWithItsPoint) {
  constexpr int Runs = 4;
  constexpr int Samples = 1100;  // more than a block: the runs' inserts split blocks
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TPointSeries series;
  // Raised before each use, so no tagged point gets NoRunTag itself. The tag is also stored as Y,
  // which a double holds exactly, so each point carries the answer its tag is checked against.
  std::uint32_t tag = NoRunTag;
  for (int run = 0; run < Runs; ++run) {
    for (int k = 0; k < Samples; ++k) {
      const double x = -0.2 + k * 0.001;
      ++tag;
      series.AddTaggedXY(x, tag, tag);
      // Untagged: Y -1 with a label, -2 without.
      if (k % 97 == 0) series.AddXY(x, k % 2 == 0 ? -1 : -2, k % 2 == 0 ? "stray" : "");
    }
    // By the literal rule this NaN goes last and the two later runs all land behind it, since it
    // stops their backward scan. Tags must therefore hold on both sides of a break in the X order.
    if (run == 1) series.AddXY(nan, -2);
  }
  std::vector<std::uint32_t> visited;
  series.ForEachTaggedPoint([&](double, double y, std::uint32_t t) {
    visited.push_back(t);
    EXPECT_EQ(y < 0 ? NoRunTag : static_cast<std::uint32_t>(y), t);
  });
  // Untagged points must be visited too, with NoRunTag, or the sizes differ. The check also keeps
  // visited[i] in bounds below.
  ASSERT_EQ(visited.size(), static_cast<std::size_t>(series.Count()));
  for (int i = 0; i < series.Count(); ++i) {
    const double y = series.YValue(i);
    ASSERT_EQ(series.Tag(i), y < 0 ? NoRunTag : static_cast<std::uint32_t>(y)) << "index " << i;
    ASSERT_EQ(visited[i], series.Tag(i));
    // A tag is no label, and a label no tag.
    ASSERT_EQ(series.Label(i), y == -1 ? "stray" : "") << "index " << i;
  }
  series.Clear();
  EXPECT_EQ(series.Count(), 0);
}

TEST(PointSeries, SmallestAndLargestYFollowEveryChange) {
  TPointSeries series;
  EXPECT_EQ(series.MinYValue(), 0);
  EXPECT_EQ(series.MaxYValue(), 0);
  // The first point must replace the empty series' 0 and not widen a range that starts there, or
  // the maximum would stay 0.
  series.AddXY(0.5, -3);
  EXPECT_EQ(series.MinYValue(), -3);
  EXPECT_EQ(series.MaxYValue(), -3);
  series.AddXY(0.1, 7);
  series.AddXY(0.9, -4);
  EXPECT_EQ(series.MinYValue(), -4);
  EXPECT_EQ(series.MaxYValue(), 7);
  series.Clear();
  EXPECT_EQ(series.MinYValue(), 0);
  EXPECT_EQ(series.MaxYValue(), 0);
}

TEST(PointSeries, ClearEmptiesAndTheSeriesFillsAgain) {
  TPointSeries series;
  for (int i = 0; i < 3000; ++i) series.AddXY(-i, i);
  series.Clear();
  EXPECT_EQ(series.Count(), 0);
  EXPECT_EQ(series.AddXY(2, 1), 0);
  EXPECT_EQ(series.AddXY(1, 1), 0);
  EXPECT_EQ(XValues(series), (std::vector<double>{1, 2}));
}

TEST(PointSeries, EveryAddAndClearNotifiesOnce) {
  TPointSeries series;
  int changes = 0;
  series.SetChangeHandler([&changes] { ++changes; });
  series.AddXY(1, 1);
  series.AddXY(0, 1);
  EXPECT_EQ(changes, 2);
  series.Clear();
  EXPECT_EQ(changes, 3);
}

TEST(PointSeries, IndexOutsideThePointsIsAListError) {
  TPointSeries series;
  series.AddXY(1, 1);
  try {
    // With one point stored, 1 is the smallest index past the end.
    series.XValue(1);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(WindowText(error), "List index out of bounds (1)");
  }
}

}  // namespace
}  // namespace ivcurve
