// The chart under a German desktop: the C library's numeric locale writes
// "0,5" for 0.5, and the user's decimal separator is ",". Every text the
// chart draws must be the one it draws under the C locale with the separator
// swapped, and each label must read back as its value.

#include <QLocale>
#include <gtest/gtest.h>
#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "chart/axis_scale.h"
#include "chart/chart.h"
#include "chart/figure_notes.h"
#include "chart_runs.h"

namespace ivcurve {
namespace {

constexpr char CommaLocale[] = "de_DE.UTF-8";

// Switches the C library's and Qt's default locale for the test's span.
class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, CommaLocale), nullptr)
        << CommaLocale << " is not installed: scripts/install-deps makes it";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
  }
};

std::vector<std::string> LabelTexts(const TChart& chart) {
  std::vector<std::string> texts;
  for (const AxisLabel& label : chart.AxisLabels()) texts.push_back(label.Text);
  return texts;
}

std::string WithComma(std::string text) {
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

TEST_F(CommaLocaleTest, AxisLabelsAreTheCLocalesWithTheUsersSeparator) {
  const struct {
    const char* Name;
    ChartOptions Options;
  } cases[] = {
      {"plain", {}},
      {"power axis", {false, true, false, false, false}},
      {"log axis", {false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TChart chart;
    chart.resize(chart.sizeHint());
    chart.SetOptions(c.Options);
    AddRun(chart, DefaultCell);

    const std::vector<std::string> german = LabelTexts(chart);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    const std::vector<std::string> plain = LabelTexts(chart);
    std::setlocale(LC_ALL, CommaLocale);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(german.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(german[i], WithComma(plain[i]));
      // One separator at most, and the text reads back as a number.
      const std::string& text = german[i];
      EXPECT_LE(std::count(text.begin(), text.end(), ','), 1) << text;
      bool read = false;
      QLocale().toDouble(QString::fromStdString(text), &read);
      EXPECT_TRUE(read) << text;
    }
  }
}

TEST_F(CommaLocaleTest, DefaultVoltageLabelsReadBackAsTheirValues) {
  TChart chart;
  chart.resize(chart.sizeHint());
  AddRun(chart, DefaultCell);
  const std::vector<AxisLabel> labels = chart.AxisLabels();
  int lowest = 0;  // the voltage axis' labels stand in the lowest row
  for (const AxisLabel& label : labels) lowest = std::max(lowest, label.Box.top());
  std::vector<double> values;
  for (const AxisLabel& label : labels) {
    if (label.Box.top() != lowest) continue;
    bool read = false;
    values.push_back(QLocale().toDouble(QString::fromStdString(label.Text), &read));
    EXPECT_TRUE(read) << label.Text;
  }
  // 0 to 0.9 in steps of 0.1, as under the C locale: "0,.200" read ten times too large.
  ASSERT_EQ(values.size(), 10u);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], 0.1 * i, 1e-12);
}

TEST_F(CommaLocaleTest, NoteTextsTakeTheSeparatorGivenWhateverTheCLocale) {
  const struct {
    double Value;
    int Digits;
    char Separator;
    const char* Expected;
  } cases[] = {
      {0.8931, 4, '.', "0.8931"}, {0.8931, 4, ',', "0,8931"},
      {1e-8, 4, '.', "1e-08"},    {-0.0049990002, 4, ',', "-0,004999"},
      {50001.9, 6, '.', "50001.9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SignificantText(c.Value, c.Digits, c.Separator), c.Expected);
  }
}

TEST_F(CommaLocaleTest, FormatAxisLabelIgnoresTheCLocale) {
  EXPECT_EQ(FormatAxisLabel(0.2, 3, "", ","), "0,2");
  EXPECT_EQ(FormatAxisLabel(-0.005, 4, "", ","), "-0,005");
  EXPECT_EQ(FormatAxisLabel(0.035, 4, "", "."), "0.035");
  EXPECT_EQ(FormatAxisLabel(1234.5, 3, ".", ","), "1.234,5");
}

}  // namespace
}  // namespace ivcurve
