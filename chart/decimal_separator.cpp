/*
 * Returns a one-character ASCII separator unchanged and the fallback for anything else, so the
 * cast below loses nothing.
 */
#include "chart/decimal_separator.h"

namespace ivcurve {

char FieldDecimalSeparator(const QString& regionalSeparator) {
  constexpr char16_t LastSingleByte = 0x7F;
  if (regionalSeparator.size() != 1 || regionalSeparator.front().unicode() > LastSingleByte) {
    return FallbackDecimalSeparator;
  }
  return static_cast<char>(regionalSeparator.front().unicode());
}

}  // namespace ivcurve
