#include "run/error_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "fit/fit_cell.h"
#include "io/atomic_file.h"

namespace ivcurve {
namespace {

constexpr MessageLanguage Japanese = MessageLanguage::Japanese;
constexpr MessageLanguage English = MessageLanguage::English;

EConvertError NamedConvertError(const std::string& text, const std::string& name) {
  EConvertError error(text);
  error.SetName(name);
  return error;
}

EOverflow NamedOverflow(const std::string& name) {
  EOverflow error;
  error.SetName(name);
  return error;
}

struct RenderCase {
  std::function<std::exception_ptr()> Raise;
  MessageStyle Style;
  std::string Shown;
};

template <typename Error>
std::function<std::exception_ptr()> Raising(Error error) {
  return [error] { return std::make_exception_ptr(error); };
}

std::string Shown(const std::exception_ptr& raised, const MessageStyle& style) {
  try {
    std::rethrow_exception(raised);
  } catch (const std::exception& error) {
    return ShownErrorText(error, style);
  }
}

TEST(ShownErrorTextTest, EveryClassInEachLanguageWithItsSeparator) {
  const RenderCase cases[] = {
      {Raising(EInvalidOp()), {Japanese}, "不正な浮動小数点数演算命令."},
      {Raising(EInvalidOp()), {English}, "invalid floating-point operation."},
      {Raising(EZeroDivide()), {Japanese}, "0 による浮動小数点数除算."},
      {Raising(EZeroDivide()), {English}, "floating-point division by zero."},
      {Raising(EOverflow()), {Japanese}, "浮動小数点数のオーバーフロー."},
      {Raising(EOverflow()), {English}, "floating-point overflow."},
      {Raising(NamedOverflow("Rs")), {English, '.', "--"}, "--Rs: floating-point overflow."},
      {Raising(NamedOverflow("Rs")), {Japanese, '.', "--"}, "浮動小数点数のオーバーフロー."},
      {Raising(EConvertError(" 1,5 ")), {Japanese, ','}, "' 1,5 ' は浮動小数点数ではありません."},
      {Raising(EConvertError("abc")), {English}, "'abc' is not a number."},
      {Raising(EConvertError("")), {English}, "'' is not a number."},
      // The window never names the field; the tool names its option, Python its keyword.
      {Raising(NamedConvertError("abc", "Rs")), {Japanese, '.', "--"}, "'abc' は浮動小数点数ではありません."},
      {Raising(NamedConvertError("abc", "Rs")), {English, '.', "--"}, "--Rs: 'abc' is not a number."},
      {Raising(NamedConvertError("abc", "Rs")), {English}, "Rs: 'abc' is not a number."},
      // A closing parenthesis keeps the period away.
      {Raising(ESearchDiverged(0.5)), {Japanese, ','}, "電流の探索が収束しません (V = 0,5 V)"},
      {Raising(ESearchDiverged(-0.2)), {Japanese, '.'}, "電流の探索が収束しません (V = -0.2 V)"},
      {Raising(ESearchDiverged(0.5)), {English, ','}, "the current search does not converge (V = 0,5 V)"},
      {Raising(ESearchDiverged(0.123)), {English}, "the current search does not converge (V = 0.123 V)"},
      {Raising(EInvalidParameter("Rs", "-1")), {Japanese}, "厳密解の定義域外のパラメータです (Rs = -1)"},
      {Raising(EInvalidParameter("Rs", "-1")), {English, '.', "--"},
       "parameter outside the exact solution's domain (Rs = -1)"},
      {Raising(ENoOpenCircuit()), {Japanese}, "開放電圧が掃引範囲内にありません."},
      {Raising(ENoOpenCircuit()), {English}, "the open-circuit voltage is not within the sweep range."},
      {Raising(ENoOpenCircuitVoltage()), {Japanese}, "この電池の電流はどの電圧でも 0 になりません."},
      {Raising(ENoOpenCircuitVoltage()), {English}, "the cell's current is zero at no voltage."},
      {Raising(EInvalidVoltageRange(EInvalidVoltageRange::Reason::Reversed)), {Japanese},
       "掃引の開始電圧が終了電圧より大きくなっています."},
      {Raising(EInvalidVoltageRange(EInvalidVoltageRange::Reason::NoAdvance)), {English},
       "the voltage step is too small to advance the voltage."},
      {Raising(EInvalidVoltageRange(EInvalidVoltageRange::Reason::TooManySamples)), {English},
       "the sweep has too many samples (10 million at most)"},
      {Raising(EFileWriteError("/a/b.png", "Disk full")), {Japanese}, "'/a/b.png' に書き込めません: Disk full."},
      {Raising(EFileWriteError("/a/b.png", "Disk full")), {English}, "cannot write '/a/b.png': Disk full."},
      {Raising(Exception(ErrorKind::ChartNotEncoded)), {Japanese}, "グラフを PNG 画像にできません."},
      {Raising(Exception(ErrorKind::ChartNotEncoded)), {English}, "the chart cannot be made into a PNG picture."},
      // Errors described in English only keep their words in both languages.
      {Raising(EFitError("the temperature T must be positive, not 0")), {Japanese},
       "the temperature T must be positive, not 0."},
      {Raising(EFitError("the temperature T must be positive, not 0")), {English},
       "the temperature T must be positive, not 0."},
      {Raising(Exception("List index out of bounds (1)")), {Japanese}, "List index out of bounds (1)"},
      {Raising(Exception("")), {English}, ""},
      // Any other error shows its what().
      {Raising(std::runtime_error("bad thing")), {Japanese}, "bad thing."},
  };
  for (const RenderCase& c : cases) EXPECT_EQ(Shown(c.Raise(), c.Style), c.Shown);
}

TEST(ErrorTextTest, IsTheShownTextWithoutThePeriod) {
  EXPECT_EQ(ErrorText(EConvertError("x"), {Japanese}), "'x' は浮動小数点数ではありません");
  EXPECT_EQ(ErrorText(EZeroDivide(), {English}), "floating-point division by zero");
}

struct LocaleCase {
  const char* LcAll;
  const char* LcMessages;
  const char* Lang;
  MessageLanguage Expected;
};

TEST(LanguageOfLocaleTest, TheFirstVariableSetAndNotEmptyDecides) {
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, English},
      {nullptr, nullptr, "ja_JP.UTF-8", Japanese},
      {nullptr, nullptr, "ja", Japanese},
      {nullptr, nullptr, "C", English},
      {nullptr, nullptr, "en_US.UTF-8", English},
      {"", "", "ja_JP.UTF-8", Japanese},
      {"C", nullptr, "ja_JP.UTF-8", English},
      {nullptr, "C.UTF-8", "ja_JP.UTF-8", English},
      {"ja_JP.eucJP", "C", "C", Japanese},
      {nullptr, "ja_JP.UTF-8", "C", Japanese},
      {nullptr, nullptr, "jam", Japanese},  // only the first two letters count
      {nullptr, nullptr, "JA_JP", English},
      {nullptr, nullptr, "j", English},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(LanguageOfLocale(c.LcAll, c.LcMessages, c.Lang), c.Expected)
        << (c.LcAll ? c.LcAll : "-") << " " << (c.LcMessages ? c.LcMessages : "-") << " " << (c.Lang ? c.Lang : "-");
  }
}

}  // namespace
}  // namespace ivcurve
