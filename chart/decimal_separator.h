#pragma once

// The decimal separator of the field texts: the user's regional one when it is
// a single one-byte character, else ".". The field texts are read and written
// byte by byte, so a separator beyond ASCII could never match a typed one.
//   "," -> ','   "." -> '.'   "٫" (Arabic) -> '.'   "" -> '.'

#include <QString>

namespace ivcurve {

constexpr char FallbackDecimalSeparator = '.';

char FieldDecimalSeparator(const QString& regionalSeparator);

}  // namespace ivcurve
