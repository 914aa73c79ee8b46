#pragma once

// Ctrl-C during long work with the GIL released. Python only notes a signal
// in its handler; the exception comes when some thread holding the GIL asks
// for it (PyErr_CheckSignals). The thread that started the work asks here,
// between pieces of its share, at most once per CheckInterval, and the
// other threads stop at their next piece once it has seen one.

#include <atomic>
#include <chrono>

namespace ivcurve::python {

class InterruptWatch {
 public:
  // Often enough that Ctrl-C takes effect within a fraction of a second;
  // seldom enough that taking the GIL costs nothing against the work.
  static constexpr std::chrono::milliseconds CheckInterval{50};

  // On the thread that released the GIL: whether a signal handler has
  // raised (KeyboardInterrupt for Ctrl-C). The exception is then pending in
  // the thread's state, to be raised once the GIL is back.
  bool Interrupted();

  // Whether Interrupted() has seen a signal's exception.
  bool WasInterrupted() const { return interrupted_; }

  // On any thread: whether the work should stop, for whatever reason.
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }
  void Stop() { stopping_.store(true, std::memory_order_relaxed); }

 private:
  std::chrono::steady_clock::time_point lastCheck_ = std::chrono::steady_clock::now();
  bool interrupted_ = false;
  std::atomic<bool> stopping_{false};
};

}  // namespace ivcurve::python
