/*
 * Checks that FieldDecimalSeparator passes a regional separator on only if it takes one byte in
 * UTF-8 and falls back to '.' otherwise, first on plain strings, then on what QLocale reports.
 */
#include "chart/decimal_separator.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace ivcurve {
namespace {

TEST(FieldDecimalSeparatorTest, IsTheRegionalOneWhenItIsASingleByteElseThePoint) {
  const struct {
    const char* Regional;  // UTF-8
    char Field;
  } cases[] = {
      {".", '.'},  {",", ','},  {"'", '\''},
      {"٫", '.'},  // Arabic decimal separator
      {"·", '.'},  // a middle dot: one character, two bytes in the field texts
      {"", '.'},   {",,", '.'}, {"ab", '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Regional);
    EXPECT_EQ(FieldDecimalSeparator(QString::fromUtf8(c.Regional)), c.Field);
  }
}

TEST(FieldDecimalSeparatorTest, FollowsTheLocalesSettings) {
  EXPECT_EQ(FieldDecimalSeparator(QLocale::c().decimalPoint()), '.');
  EXPECT_EQ(FieldDecimalSeparator(QLocale(QLocale::German).decimalPoint()), ',');
  // Shows that the '.' expected next comes from the fallback: this locale's own separator is a
  // two-byte character.
  EXPECT_EQ(QLocale(QLocale::Arabic, QLocale::Egypt).decimalPoint(), QString::fromUtf8("٫"));
  EXPECT_EQ(FieldDecimalSeparator(QLocale(QLocale::Arabic, QLocale::Egypt).decimalPoint()), '.');
}

}  // namespace
}  // namespace ivcurve
