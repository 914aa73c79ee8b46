#include "io/decimal_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "io/measured_curve_file.h"

namespace ivcurve {
namespace {

constexpr double Smallest = std::numeric_limits<double>::denorm_min();
constexpr double Largest = std::numeric_limits<double>::max();

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct NumberCase {
  const char* Text;
  std::optional<double> Value;  // none: refused
};

// The doubles as hexadecimal literals, exact: each the double nearest its
// decimal, found with mpmath at 200 digits (for subnormals, the nearest
// multiple of 2^-1074; half of it is 2.47032822920623272088e-324).
const NumberCase Cases[] = {
    {"0", 0.0},
    {"-0", -0.0},
    {"+.5", 0.5},
    {"5.", 5.0},
    {"-1.5e-3", -0x1.89374bc6a7efap-10},
    {"1E+5", 1e5},
    {"0.125", 0x1p-3},
    {"4.9e-324", Smallest},
    {"2.4703282292062328e-324", Smallest},  // just above half the smallest: rounds up to it
    {"2.4703282292062327e-324", 0.0},       // just below half: rounds to zero
    {"1e-310", 0x0.012688b70e62bp-1022},
    {"2.2250738585072014e-308", 0x1p-1022},
    {"1e-400", 0.0},
    {"-1e-400", -0.0},
    {"0.0000000001e-320", 0.0},
    {"1.7976931348623157e308", Largest},
    {"1e309", std::nullopt},
    {"100000e304", std::nullopt},
    {"0x1p-3", std::nullopt},
    {"inf", std::nullopt},
    {"-inf", std::nullopt},
    {"nan", std::nullopt},
    {"5e", std::nullopt},
    {"5e-", std::nullopt},
    {".", std::nullopt},
    {"", std::nullopt},
    {"+", std::nullopt},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {" 5", std::nullopt},
    {"5 ", std::nullopt},
    {"1.2.3", std::nullopt},
    {"1e5.5", std::nullopt},
    {"1,5", std::nullopt},
};

TEST(ReadDecimalNumberTest, ReadsDecimalsToTheNearestDoubleAndRefusesTheRest) {
  for (const NumberCase& c : Cases) {
    const std::optional<double> value = ReadDecimalNumber(c.Text);
    ASSERT_EQ(value.has_value(), c.Value.has_value()) << c.Text;
    if (value) EXPECT_TRUE(SameBits(*value, *c.Value)) << c.Text << " read as " << *value;
  }
}

// Decimals of every shape the syntax allows, from a fixed seed: the digits
// and exponents that reach both ends of the double range and past them.
std::string GeneratedDecimal(std::mt19937_64& random) {
  const auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  std::string text = pick(3) == 0 ? "-" : (pick(4) == 0 ? "+" : "");
  const int leading = pick(4) == 0 ? 0 : 1 + pick(20);
  const int fraction = leading == 0 ? 1 + pick(20) : (pick(2) == 0 ? 0 : pick(20));
  if (pick(5) == 0) text.append(static_cast<std::size_t>(pick(5)), '0');
  for (int i = 0; i < leading; ++i) text += static_cast<char>('0' + pick(10));
  if (fraction > 0 || pick(4) == 0) text += '.';
  for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + pick(10));
  if (pick(4) != 0) {
    text += pick(2) == 0 ? 'e' : 'E';
    text += pick(2) == 0 ? "-" : (pick(2) == 0 ? "+" : "");
    text += std::to_string(pick(360));
  }
  return text;
}

// glibc's strtod rounds correctly to the nearest double, below and above the
// range too (zero or a subnormal, HUGE_VAL): the literal reference.
TEST(ReadDecimalNumberTest, ReadsWhatTheReferenceReadsOnManyGeneratedDecimals) {
  std::mt19937_64 random(20240501);
  constexpr int Samples = 200000;
  for (int sample = 0; sample < Samples; ++sample) {
    const std::string text = GeneratedDecimal(random);
    const double reference = std::strtod(text.c_str(), nullptr);
    const std::optional<double> value = ReadDecimalNumber(text);
    if (std::isinf(reference)) {
      EXPECT_FALSE(value.has_value()) << text;
      continue;
    }
    ASSERT_TRUE(value.has_value()) << text;
    ASSERT_TRUE(SameBits(*value, reference)) << text << " read as " << *value << ", not " << reference;
  }
}

// A measured curve file reads its numbers by the same rule: a number in the
// table is one there too, a text of another shape names its line. A reading
// of a number's shape that no double or no instrument holds (1e400, 9.91E+37)
// and inf or nan are missing readings: their row is dropped with a warning.
TEST(ReadDecimalNumberTest, AMeasuredCurveFileReadsItsNumbersByTheSameRule) {
  for (const NumberCase& c : Cases) {
    if (std::string(c.Text).find_first_of(", ") != std::string::npos || c.Text[0] == '\0') continue;
    const std::string text = std::string("V,I\n0,") + c.Text + "\n0.1,1\n0.2,2\n0.3,3\n0.4,4\n";
    const std::string_view t = c.Text;
    const bool missing = HasDecimalShape(t) || t == "inf" || t == "-inf" || t == "nan";
    if (c.Value && std::fabs(*c.Value) < MaxMeasuredMagnitude) {
      const MeasuredFile file = ReadMeasuredFile(text);
      ASSERT_FALSE(file.Scans.empty() || file.Scans.front().Points.empty()) << c.Text;
      EXPECT_TRUE(SameBits(file.Scans.front().Points.front().I, *c.Value)) << c.Text;
    } else if (missing) {
      const MeasuredFile file = ReadMeasuredFile(text);
      ASSERT_EQ(file.Scans.size(), 1u) << c.Text;
      EXPECT_EQ(file.Scans.front().Points.size(), 4u) << c.Text;
      EXPECT_EQ(file.Warnings.size(), 1u) << c.Text;
    } else {
      EXPECT_THROW(ReadMeasuredFile(text), EMeasuredCurveError) << c.Text;
    }
  }
}

}  // namespace
}  // namespace ivcurve
