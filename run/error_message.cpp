#include "run/error_message.h"

#include <cstdlib>

#include "core/errors.h"
#include "core/field_text.h"
#include "run/error_text.h"

namespace ivcurve {

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string JapaneseText(const ErrorDetails& error, const MessageStyle& style) {
  switch (error.Kind) {
    case ErrorKind::InvalidOp: return "不正な浮動小数点数演算命令";
    case ErrorKind::ZeroDivide: return "0 による浮動小数点数除算";
    case ErrorKind::Overflow: return "浮動小数点数のオーバーフロー";
    case ErrorKind::NotANumber: return Quoted(error.Text) + " は浮動小数点数ではありません";
    case ErrorKind::SearchDiverged:
      return "電流の探索が収束しません (V = " + FormatFieldNumber(error.Voltage, style.DecimalSeparator) + " V)";
    case ErrorKind::InvalidParameter:
      return "厳密解の定義域外のパラメータです (" + error.Name + " = " + error.Text + ")";
    case ErrorKind::NoOpenCircuit: return "開放電圧が掃引範囲内にありません";
    case ErrorKind::NoOpenCircuitVoltage: return "この電池の電流はどの電圧でも 0 になりません";
    case ErrorKind::VoltageRangeNotFinite: return "電圧の掃引範囲が有限の数ではありません";
    case ErrorKind::VoltageRangeReversed: return "掃引の開始電圧が終了電圧より大きくなっています";
    case ErrorKind::VoltageStepTooSmall: return "電圧の刻みが小さすぎて電圧が進みません";
    case ErrorKind::TooManySamples: return "掃引の点数が多すぎます (1000 万点まで)";
    case ErrorKind::FileNotRead: return Quoted(error.File) + " を読み込めません: " + error.Reason;
    case ErrorKind::FileNotWritten: return Quoted(error.File) + " に書き込めません: " + error.Reason;
    case ErrorKind::ChartNotEncoded: return "グラフを PNG 画像にできません";
    case ErrorKind::Described: break;
  }
  return error.Reason;
}

bool IsSetAndNotEmpty(const char* variable) { return variable != nullptr && *variable != '\0'; }

}  // namespace

std::string ErrorText(const std::exception& error, const MessageStyle& style) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  if (!own) return error.what();
  const ErrorDetails& details = own->Details();
  if (style.Language == MessageLanguage::Japanese) return JapaneseText(details, style);
  return EnglishErrorText(details, style.DecimalSeparator, style.NamePrefix);
}

std::string ShownErrorText(const std::exception& error, const MessageStyle& style) {
  return ApplyPeriodRule(ErrorText(error, style));
}

MessageLanguage LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* variable : {lcAll, lcMessages, lang}) {
    if (IsSetAndNotEmpty(variable)) {
      return std::string_view(variable).substr(0, 2) == "ja" ? MessageLanguage::Japanese : MessageLanguage::English;
    }
  }
  return MessageLanguage::English;
}

MessageLanguage UserMessageLanguage() {
  return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace ivcurve
