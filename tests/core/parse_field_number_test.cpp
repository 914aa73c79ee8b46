#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "core/errors.h"
#include "support/separator.h"
#include "support/expect_error.h"
#include "core/field_text.h"

namespace ivcurve {
namespace {

std::string NotANumberMessage(const std::string& text) { return "'" + text + "' は浮動小数点数ではありません"; }

constexpr double SmallestSubnormal = std::numeric_limits<double>::denorm_min();

struct ReadCase {
  const char* Text;
  double Value;
};

// Texts written with "." as the separator; "," stands for a foreign character.
const ReadCase ReadCases[] = {
    {"0.5", 0.5},
    {"10e-3", 0.01},
    {"50e3", 50000},
    {"10e-13", 1e-12},
    {" 1.5 ", 1.5},
    {"+1", 1},
    {"-1", -1},
    {".5", 0.5},
    {"5.", 5},
    {".", 0},
    {"-.", 0},
    {"1e", 1},
    {"1E+", 1},
    {"-1.5E-3", -0.0015},
    {"1e-400", 0},
    {"   300", 300},
    {"007", 7},
    {"1e0000000000000000000308", 1e308},
    // The exponent's digits: reading stops once the running value reaches 500.
    {"1e-499", 0},
    {"1e-500", 0},
    {"1e-4999", 0},
    {"0e4999", 0},
    // The edges of the double range.
    {"1.7976931348623157e308", DBL_MAX},
    {"-1.7976931348623157e308", -DBL_MAX},
    {"2.2250738585072014e-308", DBL_MIN},
    {"4.9406564584124654e-324", SmallestSubnormal},
    {"2.5e-324", SmallestSubnormal},
    {"2.4e-324", 0},
    // The power-of-ten steps for |p| of 31, 32 and beyond.
    {"1e31", 1e31},
    {"1e32", 1e32},
    {"1e-31", 1e-31},
    {"1e-32", 1e-32},
    {"123.456e300", 1.23456e302},
    {"0.000000000000000000000000000000001", 1e-33},
};

const char* const NotNumbers[] = {
    "", "   ", "e5", "1,5", "1,000", "1.5.2", "0x10", "1 2", "- 1", "--1", "+-1", "INF", "NAN",
    "1e4999", "1e5000", "0e5000", "1e-5000", "1e-49999", "1e4933",
    "\t1", "1\t", "1e 5", "1.5 e3", "+", "-", "E", "1e+-3", "1ee3",
    "\xEF\xBC\x91",       // a full-width digit one
    "1\xEF\xBC\x90",      // a full-width digit zero after a digit
    "\xE3\x80\x80" "1",   // an ideographic space
    "1\xE5\x86\x86",      // a yen sign written as a Japanese character
};

const char* const TooLargeForADouble[] = {
    "1e500", "1e499", "-1e499", "1e309", "1.7976931348623159e308", "-1.7976931348623159e308", "1e4932",
};

class ParseFieldNumberUnder : public testing::TestWithParam<char> {
 protected:
  char Separator() const { return GetParam(); }
  std::string Text(const std::string& dotted) const { return WithSeparator(dotted, Separator()); }
};

TEST_P(ParseFieldNumberUnder, ReadsEveryNumberText) {
  for (const ReadCase& c : ReadCases) {
    const std::string text = Text(c.Text);
    EXPECT_EQ(ParseFieldNumber(text, Separator()), c.Value) << '"' << text << '"';
  }
}

TEST_P(ParseFieldNumberUnder, RejectsEveryOtherTextQuotingItWhole) {
  for (const char* dotted : NotNumbers) {
    const std::string text = Text(dotted);
    SCOPED_TRACE('"' + text + '"');
    EXPECT_ERROR(ParseFieldNumber(text, Separator()), EConvertError, NotANumberMessage(text));
  }
}

TEST_P(ParseFieldNumberUnder, RaisesOverflowForValuesTooLargeForADouble) {
  for (const char* dotted : TooLargeForADouble) {
    const std::string text = Text(dotted);
    SCOPED_TRACE('"' + text + '"');
    EXPECT_ERROR(ParseFieldNumber(text, Separator()), EOverflow, "浮動小数点数のオーバーフロー");
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, ParseFieldNumberUnder, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '.' ? "Dot" : "Comma");
                         });

TEST(ParseFieldNumber, QuotesTheWholeTextBlanksIncluded) {
  EXPECT_ERROR(ParseFieldNumber(" 1 2 ", '.'), EConvertError, "' 1 2 ' は浮動小数点数ではありません");
  EXPECT_ERROR(ParseFieldNumber("", '.'), EConvertError, "'' は浮動小数点数ではありません");
}

TEST(ParseFieldNumber, TheDefaultTextsWithDotsDoNotReadUnderAComma) {
  EXPECT_ERROR(ParseFieldNumber("0.5", ','), EConvertError, NotANumberMessage("0.5"));
  EXPECT_ERROR(ParseFieldNumber("1.5", ','), EConvertError, NotANumberMessage("1.5"));
  EXPECT_EQ(ParseFieldNumber("10e-13", ','), 1e-12);
}

TEST(ParseFieldNumber, KeepsTheSignOfZero) {
  EXPECT_TRUE(std::signbit(ParseFieldNumber("-0", '.')));
  EXPECT_TRUE(std::signbit(ParseFieldNumber("-1e-400", '.')));
  EXPECT_FALSE(std::signbit(ParseFieldNumber("0", '.')));
}

// Power-of-ten steps of 511, 512 and more need a long mantissa to land in the
// double range: "1" and n zeros, times 10^-p, is 10^(n - p).
std::string PowerOfTenText(int zeros, int p) { return "1" + std::string(zeros, '0') + "e-" + std::to_string(p); }

TEST(ParseFieldNumber, ScalesLongMantissasByLargePowersOfTen) {
  EXPECT_DOUBLE_EQ(ParseFieldNumber(PowerOfTenText(211, 511), '.'), 1e-300);
  EXPECT_DOUBLE_EQ(ParseFieldNumber(PowerOfTenText(212, 512), '.'), 1e-300);
  EXPECT_DOUBLE_EQ(ParseFieldNumber(PowerOfTenText(700, 1000), '.'), 1e-300);
  EXPECT_DOUBLE_EQ(ParseFieldNumber(PowerOfTenText(4900, 4999), '.'), 1e-99);
}

TEST(ParseFieldNumber, AMantissaBeyondTheExtendedRangeIsNoNumber) {
  const std::string text = "1" + std::string(4933, '0');
  EXPECT_ERROR(ParseFieldNumber(text, '.'), EConvertError, NotANumberMessage(text));
}

}  // namespace
}  // namespace ivcurve
