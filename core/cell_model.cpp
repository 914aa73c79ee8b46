#include "core/cell_model.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/checked_float.h"
#include "core/math_error_report.h"

namespace ivcurve {
namespace {

// Upper 32 bits of the two range limits of GuardedExp.
constexpr std::uint32_t OverflowHighWord = 0x40862E42;   // 709.7822265625
constexpr std::uint32_t UnderflowHighWord = 0x4086232B;  // magnitude 708.39599609375

std::uint32_t HighWord(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return static_cast<std::uint32_t>(bits >> 32);
}

// The voltage across the junction, V - I * Rs.
Extended Junction(const CellParameters& params, double V, double I) {
  return Extended(V) - Extended(I) * params.Rs;
}

}  // namespace

bool ExpOverflows(double x) {
  const std::uint32_t high = HighWord(x);
  const bool negative = (high & 0x80000000u) != 0;
  return !negative && (high & 0x7FFFFFFFu) >= OverflowHighWord;
}

long double GuardedExp(double x) {
  if (ExpOverflows(x)) {
    CallMathErrorReport("exp", "OVERFLOW");
    return std::numeric_limits<long double>::infinity();
  }
  const std::uint32_t high = HighWord(x);
  const bool negative = (high & 0x80000000u) != 0;
  if (negative && (high & 0x7FFFFFFFu) >= UnderflowHighWord) return 0.0L;
  return std::exp(static_cast<long double>(x));
}

double JunctionExponent(const CellParameters& params, double V, double I) {
  // n*Ns cannot fault (a whole Ns up to MaxCellsInSeries, far inside the
  // extended range) and is n itself for a single cell: one plain product,
  // formed beside the junction voltage, instead of a checked one in its path.
  const Extended cellIdealities = static_cast<long double>(params.n) * params.Ns;
  return ToDouble(Junction(params, V, I) * ElementaryCharge / cellIdealities / BoltzmannConstant / params.T);
}

double ModelCurrent(const CellParameters& params, double V, double I) {
  return ModelCurrentFrom(params, V, I, GuardedExp(JunctionExponent(params, V, I)));
}

double ModelCurrentFrom(const CellParameters& params, double V, double I, long double exponential) {
  const Extended diode = (Extended(exponential) - 1) * (Extended(params.Jo) * params.S);
  const Extended photo = -Extended(params.Jph) * params.S;
  const Extended shunt = Junction(params, V, I) / params.Rsh;
  return ToDouble(diode + photo + shunt);
}

std::string_view ExactOnlyField(const CellParameters& params) {
  if (params.Jo2 != 0) return "Jo2";
  if (params.d2mutau != 0) return "d2mutau";
  if (params.abr != 0) return "abr";
  const bool toolConstants =
      params.Constants.Boltzmann == ToolConstants.Boltzmann && params.Constants.Charge == ToolConstants.Charge;
  return toolConstants ? "" : "constants";
}

double DeliveredPower(double V, double I) { return ToDouble(-Extended(I) * V); }

}  // namespace ivcurve
