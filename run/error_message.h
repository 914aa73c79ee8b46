#pragma once

// An error put into words for its reader. The window renders in Japanese with
// its regional decimal separator; ivcurve-cli, its batches and the Python
// module in English, or in Japanese when the user's locale asks for it.
//   EConvertError("abc") named "Rs", English, "--" -> "--Rs: 'abc' is not a number."
//   the same, Japanese                           -> "'abc' は浮動小数点数ではありません."
//   ESearchDiverged(0.5), Japanese, ','          -> "電流の探索が収束しません (V = 0,5 V)"

#include <exception>
#include <string>
#include <string_view>

namespace ivcurve {

enum class MessageLanguage { English, Japanese };

struct MessageStyle {
  constexpr MessageStyle(MessageLanguage language = MessageLanguage::English, char decimalSeparator = '.',
                         std::string_view namePrefix = {})
      : Language(language), DecimalSeparator(decimalSeparator), NamePrefix(namePrefix) {}

  MessageLanguage Language;
  char DecimalSeparator;  // of a voltage in the text
  // Put before the name of the field whose text is wrong, in English only: "--"
  // where the fields are options. The Japanese texts are the window's, which
  // never name the field.
  std::string_view NamePrefix;
};

// What the reader is shown: the error's text with the period rule
// (run/error_text.h) applied. An error that is not one of the system's shows
// its what().
std::string ShownErrorText(const std::exception& error, const MessageStyle& style);

// The error's text before the period rule.
std::string ErrorText(const std::exception& error, const MessageStyle& style);

// Japanese when the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty begins with "ja", else English. A null pointer is an unset variable.
//   ("", "ja_JP.UTF-8", "C") -> Japanese   ("C", "ja_JP.UTF-8", nullptr) -> English
MessageLanguage LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// LanguageOfLocale of this process's environment.
MessageLanguage UserMessageLanguage();

}  // namespace ivcurve
