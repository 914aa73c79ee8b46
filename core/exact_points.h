#pragma once

// The certified points: the current at a voltage, or the voltage at a
// current, of single-diode cells, many at a time, each point on its own cell.
// Newton steps in double find the root; the residual there, evaluated in
// double-double arithmetic (pair_arithmetic.h) with a rigorous bound on its
// error, then says how far the root lies and whether the double nearest it is
// certain. The steps run on the processor's vector lanes where it has them,
// on one double elsewhere; either way a certain result is the double nearest
// the root of the equation with the cell's extended-precision coefficients,
// the result the exact solver's other paths give where they are certain, so
// the lanes never change an answer. Where the bound leaves the rounding open
// (a current near zero, whose terms cancel, a root within the bound of a
// rounding boundary, a step that has not settled) the point is uncertain and
// the caller takes the exact solver's other paths.

#include <cstddef>
#include <functional>
#include <vector>

namespace ivcurve::exact {

struct FastCell;

// A point as the certification left it. Where Certain, Rounded is the result,
// and the root lies within Uncertainty of Rounded + Offset; Slope and
// Curvature are, for a current, dI/dV and d2I/dV2 there, for a voltage the
// junction's conductance dh/dd and its slope, with Root the junction voltage.
struct CertifiedPoint {
  double Rounded;
  bool Certain;
  double Offset;
  double Uncertainty;
  double Slope;
  double Curvature;
  double Root;
};

// The current (forward) at voltages[i] of *cells[i], for i below count; V
// finite. Cells that are not a single diode with a normal I0 and Rs > 0 are
// never certain.
void CertifyCurrents(const FastCell* const* cells, const double* voltages, std::size_t count, CertifiedPoint* out);

// The terminal voltage at forward current currents[i] of *cells[i]; I finite.
void CertifyVoltages(const FastCell* const* cells, const double* currents, std::size_t count, CertifiedPoint* out);

// The same on one double, whatever the processor: the path that machines
// without vector lanes take, which the tests hold the lanes to.
void CertifyCurrentsOneByOne(const FastCell* const* cells, const double* voltages, std::size_t count,
                             CertifiedPoint* out);
void CertifyVoltagesOneByOne(const FastCell* const* cells, const double* currents, std::size_t count,
                             CertifiedPoint* out);

// Each argument of one cell in turn, handed to sink as (argument, result)
// before the next: certified a block at a time by certify (CertifyCurrents
// or CertifyVoltages), each point that is not certain (every point of a cell
// the lanes do not serve) by uncertified. Raises EInvalidParameter naming
// name at the first argument that is not finite, once the ones before it are
// handed on.
using Certifier = void (*)(const FastCell* const*, const double*, std::size_t, CertifiedPoint*);
void TraceCertified(const FastCell& f, const std::vector<double>& arguments, const char* name, Certifier certify,
                    const std::function<double(double)>& uncertified,
                    const std::function<void(double, double)>& sink);

}  // namespace ivcurve::exact
