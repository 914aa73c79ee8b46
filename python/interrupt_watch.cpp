/*
 * Asks Python for signals at a limited rate and remembers the first that raised.
 */
#include "python/interrupt_watch.h"

#include <pybind11/pybind11.h>

namespace ivcurve::python {

bool InterruptWatch::Interrupted() {
  // No second check while the exception is pending.
  if (interrupted_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastCheck_ < CheckInterval) return false;
  lastCheck_ = now;
  const pybind11::gil_scoped_acquire held;
  if (PyErr_CheckSignals() != 0) {
    interrupted_ = true;
    Stop();
  }
  return interrupted_;
}

}  // namespace ivcurve::python
