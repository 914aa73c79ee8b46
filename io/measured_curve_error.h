#pragma once

#include "core/errors.h"

namespace ivcurve {

// A curve file that cannot be read; the message names the line, as in
//   "line 7: 'abc' in column I is not a finite number"
class EMeasuredCurveError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace ivcurve
