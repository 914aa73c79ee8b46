#include "core/exact_root.h"

#include <charconv>
#include <string>

#include "core/checked_float.h"
#include "core/errors.h"
#include "core/exact_general.h"
#include "core/exact_junction_voltage.h"

namespace ivcurve::exact {
namespace {

// The current cap on the junction voltage assumes the diode carries this
// multiple of the most it can, so that the cap lies clearly past the root.
constexpr Real DiodeCapMargin = 2;

// printf's %.15g, whatever the C library's locale: a Python user's
// setlocale must not turn the value into "-1,5".
std::string ValueText(double value) {
  constexpr int Digits = 15;
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, Digits);
  return std::string(text, written.ptr);
}

}  // namespace

void Require(bool inDomain, const char* field, double value) {
  if (!inDomain) throw EInvalidParameter(field, ValueText(value));
}

Cell ValidatedCell(const CellParameters& p) {
  // Written as !(...) failures so that a NaN never passes.
  Require(std::isfinite(p.S) && p.S >= 0, "S", p.S);
  Require(std::isfinite(p.Jph), "Jph", p.Jph);
  Require(std::isfinite(p.Rs) && p.Rs >= 0, "Rs", p.Rs);
  Require(p.Rsh > 0, "Rsh", p.Rsh);
  Require(std::isfinite(p.n) && p.n > 0, "n", p.n);
  Require(std::isfinite(p.T) && p.T > 0, "T", p.T);
  Require(std::isfinite(p.Jo) && p.Jo >= 0, "Jo", p.Jo);
  if (!IsCellsInSeries(p.Ns)) throw EInvalidParameter("Ns", ValueText(p.Ns), CellsInSeriesDomain);
  Require(std::isfinite(p.Jo2) && p.Jo2 >= 0, "Jo2", p.Jo2);
  Require(std::isfinite(p.n2) && p.n2 > 0, "n2", p.n2);
  Require(std::isfinite(p.d2mutau) && p.d2mutau >= 0, "d2mutau", p.d2mutau);
  Require(p.Vbi > 0, "Vbi", p.Vbi);
  Require(std::isfinite(p.abr) && p.abr >= 0, "abr", p.abr);
  Require(std::isfinite(p.Vbr) && p.Vbr < 0, "Vbr", p.Vbr);
  Require(std::isfinite(p.mbr) && p.mbr > 0, "mbr", p.mbr);
  Require(!(p.d2mutau > 0 && p.Jph < 0), "Jph", p.Jph);
  // At or above Ns*Vbi the recombination would carry the whole photocurrent
  // at 0 V: no open circuit in forward bias.
  Require(!(p.d2mutau > 0 && p.d2mutau >= p.Vbi * p.Ns), "d2mutau", p.d2mutau);
  const Real S = p.S;
  Cell c{p.Jph * S, p.Jo * S, p.Rs, 1 / static_cast<Real>(p.Rsh), ThermalVoltage(p.n, p.Ns, p.T, p.Constants)};
  c.I02 = p.Jo2 * S;
  if (p.Jo2 > 0) c.Vt2 = ThermalVoltage(p.n2, p.Ns, p.T, p.Constants);  // left 0, unused, without a second diode
  c.D2MuTau = p.d2mutau;
  c.NsVbi = static_cast<Real>(p.Vbi) * p.Ns;
  c.Abr = p.abr;
  c.NsVbr = static_cast<Real>(p.Vbr) * p.Ns;
  c.Mbr = p.mbr;
  return c;
}

Cell ValidatedCell(const Cell& c) {
  const auto value = [](Real x) { return static_cast<double>(x); };
  Require(std::isfinite(c.Iph), "Iph", value(c.Iph));
  Require(std::isfinite(c.I0) && c.I0 >= 0, "I0", value(c.I0));
  Require(std::isfinite(c.Rs) && c.Rs >= 0, "Rs", value(c.Rs));
  Require(std::isfinite(c.Gsh) && c.Gsh >= 0, "Gsh", value(c.Gsh));
  Require(std::isfinite(c.Vt) && c.Vt > 0, "Vt", value(c.Vt));
  Require(std::isfinite(c.I02) && c.I02 >= 0, "I02", value(c.I02));
  Require(c.I02 == 0 || (std::isfinite(c.Vt2) && c.Vt2 > 0), "Vt2", value(c.Vt2));
  Require(std::isfinite(c.D2MuTau) && c.D2MuTau >= 0, "D2MuTau", value(c.D2MuTau));
  Require(c.NsVbi > 0, "NsVbi", value(c.NsVbi));
  Require(std::isfinite(c.Abr) && c.Abr >= 0, "Abr", value(c.Abr));
  Require(std::isfinite(c.NsVbr) && c.NsVbr < 0, "NsVbr", value(c.NsVbr));
  Require(std::isfinite(c.Mbr) && c.Mbr > 0, "Mbr", value(c.Mbr));
  Require(!(c.D2MuTau > 0 && c.Iph < 0), "Iph", value(c.Iph));
  Require(!(c.D2MuTau > 0 && c.D2MuTau >= c.NsVbi), "D2MuTau", value(c.D2MuTau));
  return c;
}

Real OpenCircuitBound(const Cell& c) {
  // At open circuit no current flows through Rs, so the junction voltage is
  // Voc itself. It lies below the voltage at which the diode alone, or the
  // shunt alone, would carry the whole photocurrent.
  return std::min(c.I0 == 0 ? std::numeric_limits<Real>::infinity() : c.Vt * std::log1p(c.Iph / c.I0),
                  c.Iph / c.Gsh);
}

Sample OpenCircuitSample(const Cell& c, Real d) {
  const Junction j = JunctionAt(c, d);
  return Sample{j.Current, j.Conductance};
}

// The diode alone carries t at Vt*log1p(t/I0), the shunt alone at t/Gsh, and
// at either the other path adds a current of the same sign as t: the root lies
// between 0 and the one nearer 0. Where a path cannot carry t its voltage is
// infinite; where neither can, there is no root.
Real JunctionVoltage(const Cell& c, Real I) {
  if (!IsSingleDiode(c)) return GeneralJunctionVoltageNear(c, I);
  constexpr Real Infinity = std::numeric_limits<Real>::infinity();
  const Real t = I + c.Iph;
  if (t == 0) return 0;
  const Real diodeVoltage = c.I0 > 0 && t > -c.I0 ? c.Vt * std::log1p(t / c.I0) : (t > 0 ? Infinity : -Infinity);
  const Real shuntVoltage = c.Gsh > 0 ? t / c.Gsh : (t > 0 ? Infinity : -Infinity);
  const Real bound = t > 0 ? std::min(diodeVoltage, shuntVoltage) : std::max(diodeVoltage, shuntVoltage);
  Require(std::isfinite(bound), "I", static_cast<double>(I));
  const auto carried = [&](Real d) {
    const Junction j = JunctionAt(c, d);
    return Sample{j.Current - I, j.Conductance};
  };
  return FindRoot(carried, std::min(bound, Real{0}), std::max(bound, Real{0}));
}

Real BracketedCurrent(const Cell& c, Real V) {
  if (!IsSingleDiode(c)) return GeneralCurrent(c, V);
  if (c.Rs == 0) return JunctionAt(c, V).Current;
  // Without the diode the current would be linearCurrent, at the junction
  // voltage dLinear. The diode's current has the sign of d, so the true d lies
  // between 0 (current V/Rs) and dLinear. Both ends are computed directly, not
  // as differences, so that a root next to either end keeps its sign.
  const Real linearCurrent = (V * c.Gsh - c.Iph) / (1 + c.Rs * c.Gsh);
  if (c.I0 == 0) return linearCurrent;
  const Real zeroJunctionCurrent = V / c.Rs;
  Real farEnd = linearCurrent;
  const Real dLinear = (V + c.Rs * c.Iph) / (1 + c.Rs * c.Gsh);
  if (dLinear > 0) {
    // The diode alone cannot carry more than V/Rs + Iph; a junction voltage
    // where it would carry more is past the root and keeps exp(d/Vt) far
    // below overflow.
    const Real dCap = c.Vt * std::log1p(DiodeCapMargin * (V / c.Rs + c.Iph) / c.I0);
    farEnd = std::max(linearCurrent, (V - dCap) / c.Rs);
  }
  const auto residual = [&](Real I) {
    const Junction j = JunctionAt(c, V - I * c.Rs);
    return Sample{j.Current - I, -(1 + c.Rs * j.Conductance)};
  };
  return FindRoot(residual, zeroJunctionCurrent, farEnd);
}

double Narrowed(Real value) {
  if (!std::isfinite(value)) throw EOverflow();
  return ToDouble(Extended(value));
}

}  // namespace ivcurve::exact
