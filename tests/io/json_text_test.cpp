#include "io/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ivcurve {
namespace {

struct TextCase {
  std::string Text;
  std::string Json;
};

TEST(JsonStringTest, EscapesWhatJsonNeedsAndKeepsUtf8) {
  const TextCase cases[] = {
      {"", "\"\""},
      {"0.5", "\"0.5\""},
      {"'x' は浮動小数点数ではありません.", "\"'x' は浮動小数点数ではありません.\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // U+1F600, four bytes
  };
  for (const TextCase& c : cases) EXPECT_EQ(JsonString(c.Text), c.Json) << c.Text;
}

TEST(JsonStringTest, ReplacesEveryByteThatIsNoUtf8WithTheReplacementCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  const TextCase cases[] = {
      {"\xFF", replacement},
      {"a\x80z", "a" + replacement + "z"},
      {"\xC3", replacement},                                     // a cut two-byte character
      {"\xE3\x81", replacement + replacement},                   // a cut three-byte character
      {"\xC0\xAF", replacement + replacement},                   // an overlong "/"
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
  };
  for (const TextCase& c : cases) EXPECT_EQ(JsonString(c.Text), "\"" + c.Json + "\"") << c.Text;
}

TEST(JsonNumberTest, SeventeenDigitsOrNullForWhatJsonCannotWrite) {
  EXPECT_EQ(JsonNumber(0.005), "0.0050000000000000001");
  EXPECT_EQ(JsonNumber(-0.0), "-0");
  EXPECT_EQ(JsonNumber(1e300), "1.0000000000000001e+300");
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(JsonNumber(std::nan("")), "null");
}

}  // namespace
}  // namespace ivcurve
