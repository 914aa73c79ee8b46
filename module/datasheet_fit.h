#pragma once

// A module's reference parameters from its datasheet: the De Soto fit (De Soto,
// Klein, Beckman 2006; Duffie and Beckman 2013) of the five parameters
// I_L_ref, I_o_ref, R_s, R_sh_ref and a_ref to
//   short circuit      i(0) = Isc,
//   open circuit       i(Voc) = 0,
//   maximum power      i(Vmp) = Imp and dP/dV = 0 there,
//   temperature        i(Voc + beta_voc*dT) = 0 for the cell at T + dT,
// (the cell at T + dT: a*(T + dT)/T, I_L + alpha_sc*dT, I_o with the band gap
// at T + dT, the same resistances), and the CEC fit (Dobos 2012), which adds
// Adjust (%) so that the maximum power at T + dT is Pmp*(1 + gamma_pmp*dT/100),
// with alpha_sc*(1 - Adjust/100) and beta_voc*(1 + Adjust/100) in the
// temperature equations.
//
// How: for a given a and R_s the first three equations are linear in I_L, I_o
// and 1/R_sh, so the fit is a search in a and R_s alone: R_s where dP/dV = 0
// for each a, then a where the open circuit at T + dT holds (and for CEC, on
// top, Adjust where the power at T + dT holds). Each search scans for a sign
// change with a physical cell at both ends (I_o > 0, 1/R_sh >= 0) and bisects
// it in extended precision, so the parameters satisfy the equations to the
// precision of their doubles. There is no start to guess and nothing to
// diverge: where no physical cell satisfies an equation, the fit says which.
//
// Worked example: Vmp 31.0 V, Imp 8.71 A, Voc 38.3 V, Isc 9.43 A, alpha_sc
// 0.005658 A/K, beta_voc -0.13788 V/K give I_L_ref 9.45232 A, I_o_ref
// 3.2246e-10 A, R_s 0.297814 Ohm, R_sh_ref 125.798 Ohm, a_ref 1.59128 V.

#include <limits>

#include "core/errors.h"
#include "module/reference_conditions.h"

namespace ivcurve::pvmodule {

// The temperature step of the temperature equations, K.
constexpr double FitTemperatureStep = 2;

struct Datasheet {
  double Vmp;            // V
  double Imp;            // A
  double Voc;            // V
  double Isc;            // A
  double AlphaSc;        // A/K
  double BetaVoc;        // V/K
  double CellsInSeries;  // a whole number, for the reader's check of a_ref
  double GammaPmp = std::numeric_limits<double>::quiet_NaN();  // %/K, the CEC fit's
  double EgRef = SiliconBandGap;
  double DEgDT = SiliconBandGapSlope;
  double TempRef = ReferenceTemperature;
  double IrradRef = ReferenceIrradiance;
};

// A datasheet no physical cell matches; the message begins "Parameter
// estimation failed: " and names the equation, or the datasheet value, that
// cannot be met.
class EDatasheetError : public Exception {
 public:
  using Exception::Exception;
};

// EInvalidParameter names a value that is not finite or of the wrong sign
// (by the datasheet names v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc,
// cells_in_series, gamma_pmp); EDatasheetError as above.
DeSotoReference FitDeSoto(const Datasheet& sheet);
DeSotoReference FitCec(const Datasheet& sheet);

}  // namespace ivcurve::pvmodule
