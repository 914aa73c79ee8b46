#pragma once

// Texts a user might type into the window's fields, drawn from seeded dice:
// numbers of a field's usual size written in the many ways the fields accept,
// zeros, negatives and out-of-range exponents that end a run at once, and
// texts that are no number at all (Japanese, tabs, blanks, empty texts).
//
// The usual sizes are chosen so that every mix of them runs quickly: the
// photocurrent times the series resistance stays a few volts, far from the
// exponential's overflow, and no run falls back to long literal scans.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace ivcurve {

class Dice {
 public:
  explicit Dice(std::uint64_t seed) : engine_(seed) {}

  // A whole number from 0 to count - 1.
  int Below(int count) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(count)); }
  bool Chance(int percent) { return Below(100) < percent; }
  // A number from low up to, not including, high.
  double Between(double low, double high);

  template <typename Item, std::size_t Count>
  const Item& Pick(const Item (&items)[Count]) {
    return items[Below(static_cast<int>(Count))];
  }

 private:
  std::mt19937_64 engine_;
};

// A text for input field 0 to 6 (S, Jph, Rs, Rsh, n, T, Jo): mostly a number
// of the field's usual size, sometimes one that ends the run at once, and
// sometimes no number.
std::string TypedInputText(Dice& dice, int field);

// A text for any field, result fields included: a number of any field's usual
// size or no number.
std::string TypedAnyText(Dice& dice);

}  // namespace ivcurve
