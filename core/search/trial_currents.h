#pragma once

// The trial currents of one sample's upward scan, I_k = SearchStep + I_(k-1),
// each sum rounded first to the extended format and then to double
// (RaisedTrialCurrent), given for any k without taking k steps.

#include <cstdint>
#include <vector>

namespace ivcurve {

class TrialCurrents {
 public:
  explicit TrialCurrents(double start);

  // The trial currents from another start, keeping what is allocated.
  void Restart(double start);

  // The same trial currents from step k on, step k becoming step 0, for
  // 0 <= k <= Reach(k).
  void RenumberFrom(std::int64_t k);

  // The largest index up to wanted that the scan reaches: wanted itself,
  // unless a step before it no longer changes the current (the scan then gets
  // stuck at the returned index).
  std::int64_t Reach(std::int64_t wanted);

  // I_k, for 0 <= k <= Reach(k).
  double At(std::int64_t k);

 private:
  // Trial currents First..Last, each Increment above the one before.
  struct Run {
    std::int64_t First;
    std::int64_t Last;
    double Start;
    double Increment;
    double At(std::int64_t k) const { return Start + static_cast<double>(k - First) * Increment; }
  };

  // Appends the next run; false where the scan is stuck.
  bool Extend();
  // The run that holds step k, for 0 <= k <= Reach(k).
  const Run& RunOf(std::int64_t k) const;

  std::vector<Run> runs_;
};

}  // namespace ivcurve
