// what() of the system's errors is their English message, the one
// EnglishErrorText writes, so that a reader that knows only std::exception
// (a chart note, a log) still says what went wrong.

#include <gtest/gtest.h>

#include <clocale>
#include <exception>
#include <functional>
#include <string>

#include "core/cell_model.h"
#include "core/errors.h"
#include "core/exact_root.h"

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
      {"a parameter outside the domain, with the values it takes",
       [] { return EInvalidParameter("Ns", "2.5", CellsInSeriesDomain); },
       "parameter outside the exact solution's domain (Ns = 2.5): a whole number of cells from 1 to 2048"},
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

// A value in the message is written as the tool writes numbers, whatever the C
// library's locale: a Python program that sets a comma locale still reads
// "-1.5e-08", not "-1,5e-08".
TEST(ErrorWords, AValueOutsideTheDomainIsWrittenTheSameUnderAnyLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
  CellParameters cell{0.5, 10e-3, 10, 50e3, 1.5, 300, -1.5e-8};
  std::string words;
  try {
    exact::ValidatedCell(cell);
  } catch (const Exception& error) {
    words = error.what();
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(words, "parameter outside the exact solution's domain (Jo = -1.5e-08)");
}

}  // namespace
}  // namespace ivcurve
