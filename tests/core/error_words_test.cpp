// what() of the system's errors is their English message, the one
// EnglishErrorText writes, so that a reader that knows only std::exception
// (a chart note, a log) still says what went wrong.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "core/errors.h"

namespace ivcurve {
namespace {

TEST(ErrorWords, WhatIsTheEnglishMessage) {
  const auto named = [](Exception error, const char* name) {
    error.SetName(name);
    return error;
  };
  const struct {
    const char* Name;
    std::function<Exception()> Raised;
    const char* Words;
  } cases[] = {
      {"a parameter outside the domain", [] { return EInvalidParameter("Rs", "-1"); },
       "parameter outside the exact solution's domain (Rs = -1)"},
      {"a text that is no number, named", [&] { return named(EConvertError("abc"), "Jo2"); },
       "Jo2: 'abc' is not a number"},
      {"a search that diverged", [] { return ESearchDiverged(0.5); },
       "the current search does not converge (V = 0.5 V)"},
      {"a floating-point fault", [] { return EOverflow(); }, "floating-point overflow"},
      {"a cell without open circuit", [] { return ENoOpenCircuitVoltage(); }, "the cell's current is zero at no voltage"},
      {"a described error", [] { return Exception("the header is missing"); }, "the header is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Exception error = c.Raised();
    const std::exception& plain = error;
    EXPECT_EQ(std::string(plain.what()), c.Words);
    EXPECT_EQ(EnglishErrorText(error.Details()), c.Words);
  }
}

TEST(ErrorWords, ANameGivenAfterTheWordsWereReadIsInTheNextReading) {
  EConvertError error("1,5");
  EXPECT_EQ(std::string(error.what()), "'1,5' is not a number");
  error.SetName("Rs");
  EXPECT_EQ(std::string(error.what()), "Rs: '1,5' is not a number");
  EXPECT_EQ(EnglishErrorText(error.Details(), '.', "--"), "--Rs: '1,5' is not a number");
}

}  // namespace
}  // namespace ivcurve
