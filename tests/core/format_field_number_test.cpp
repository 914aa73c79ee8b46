#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "support/separator.h"
#include "core/field_text.h"

namespace ivcurve {
namespace {

struct WriteCase {
  double Value;
  const char* Text;  // with "." as the separator
};

const WriteCase WriteCases[] = {
    {0.5, "0.5"},
    {0.00345, "0.00345"},
    {-17.75, "-17.75"},
    {50000, "50000"},
    {0.0001, "0.0001"},
    {0.00001, "1E-5"},
    {0.000099999, "9.9999E-5"},
    {1.5e-16, "1.5E-16"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {0.1 + 0.2, "0.3"},
    {999999999999999, "999999999999999"},
    {1e15, "1E15"},
    {123456789012345678.0, "1.23456789012346E17"},
    {1e100, "1E100"},
    {100000000000000.5, "100000000000001"},
    {999999999999999.5, "1E15"},
    {-0.0, "0"},
    {0.0, "0"},
    // Fixed notation from 0.0001 up to, not including, 1E15.
    {0.00009999999999999999, "0.0001"},
    {0.000099999999999999, "9.9999999999999E-5"},
    {999999999999999.4, "999999999999999"},
    {1234567890123456.0, "1.23456789012346E15"},
    {123456789012345, "123456789012345"},
    {12345678.9, "12345678.9"},
    {1e-5, "1E-5"},
    {-0.00123, "-0.00123"},
    {1e16, "1E16"},
    {1e-100, "1E-100"},
    // A carry that runs through all fifteen digits.
    {0.9999999999999999, "1"},
    {9.999999999999999e22, "1E23"},
    {-9.999999999999999e-300, "-1E-299"},
    // The 16th digit of the rounded 18-digit integer decides, even where the
    // exact digits read 4 99...: 5.63495087506976499724... and 1.22916662783792499509...E-5.
    {5.634950875069765, "5.63495087506977"},
    {1.229166627837925e-05, "1.22916662783793E-5"},
    // The edges of the double range.
    {DBL_MAX, "1.79769313486232E308"},
    {-DBL_MAX, "-1.79769313486232E308"},
    {DBL_MIN, "2.2250738585072E-308"},
    {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    // Magnitudes for which the first estimate of the decimal exponent is one too large.
    {0x1p-681, "9.96719495109757E-206"},
    {9.98e-206, "9.98E-206"},
    {0x1p-877, "9.9241610332961E-265"},
    {9.95e-265, "9.95E-265"},
    {9.999999999999998e-265, "1E-264"},
    // Infinities and NaNs, never with a sign on a NaN.
    {HUGE_VAL, "INF"},
    {-HUGE_VAL, "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {-std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

class FormatFieldNumberUnder : public testing::TestWithParam<char> {};

TEST_P(FormatFieldNumberUnder, WritesEveryValue) {
  const char separator = GetParam();
  for (const WriteCase& c : WriteCases) {
    EXPECT_EQ(FormatFieldNumber(c.Value, separator), WithSeparator(c.Text, separator)) << c.Text;
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, FormatFieldNumberUnder, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '.' ? "Dot" : "Comma");
                         });

}  // namespace
}  // namespace ivcurve
