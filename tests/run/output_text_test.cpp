#include "run/output_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ivcurve {
namespace {

TEST(FormatFiguresTest, ShownFiguresFirstThenIscAndVocWithTheSeparator) {
  FiguresOfMerit figures{};
  figures.Pmax = 0.5;
  figures.Isc = 1.25;
  figures.Voc = 0.875;
  figures.FF = 0.001;
  figures.Efficiency = 2.5;
  figures.Roc = -17.75;
  figures.Rsc = 50000;
  EXPECT_EQ(FormatFigures(figures, ','),
            (FigureTexts{"0,5", "0,001", "2,5", "-17,75", "50000", "1,25", "0,875"}));
}

TEST(FormatExactFiguresTest, EachFigureInItsPlaceWithSeventeenDigitsAndAPoint) {
  const ExactFigures figures{0.005, 0.875, 0.1, 0.75, 0.0046875, 0.8125, 6.5, -17.75, 50000.125, 0.00475, 0.0025};
  EXPECT_EQ(FormatExactFigures(figures),
            (ExactFigureTexts{"0.0050000000000000001", "0.875", "0.10000000000000001", "0.75",
                              "0.0046874999999999998", "0.8125", "6.5", "-17.75", "50000.125",
                              "0.0047499999999999999", "0.0025000000000000001"}));
}

}  // namespace
}  // namespace ivcurve
