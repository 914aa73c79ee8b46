#!/usr/bin/env python3
"""Writes general_reference.csv: 50-digit values of the exact solver's
quantities for cells with the terms beyond the single diode (a second diode,
the recombination of thin films, reverse breakdown) and for the CODATA
constants, for general_reference_test to compare with.

Run once from this folder (python3-mpmath): ./general_reference.py > general_reference.csv

Every input is a double, taken exactly. The cell current at junction voltage d,
forward positive, for Ns cells in series (docs/model.md):
  I(d) = I01*expm1(d/Vt) + I02*expm1(d/Vt2) - Iph + d/Rsh
         + Iph*d2mutau/(Ns*Vbi - d) + abr*(d/Rsh)*(1 - d/(Ns*Vbr))^(-mbr)
  V(d) = d + Rs*I(d),  Vt = n*Ns*k*T/q,  Vt2 = n2*Ns*k*T/q,
defined for Ns*Vbr < d (with breakdown) and d < Ns*Vbi (with recombination).
Each quantity is a root in d of a rising function, found by bisection.
"""

import math

from mpmath import mp, mpf, expm1, diff

mp.dps = 60

CONSTANTS = {"tool": (mpf(1.381e-23), mpf(1.602e-19)),
             "codata": (mpf(1.380649e-23), mpf(1.602176634e-19))}

INF = math.inf
# pvlib's issue 1757: n*Ns*Vt = 2.3 V at 300 K with the tool's constants.
N_OF_2_3_VOLTS = 2.3 / (1.381e-23 * 300 / 1.602e-19)

# name, (S, Jph, Rs, Rsh, n, T, Jo, Ns), (Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr), constants, voltages, currents
DEFAULTS = (0, 2, 0, INF, 0, -5.5, 3.28)
CELLS = [
    ("two diodes", (0.5, 10e-3, 10, 50e3, 1.5, 300, 1e-12, 1), (1e-8, 2, 0, INF, 0, -5.5, 3.28), "tool",
     [-0.2, 0.3, 0.6, 0.8], [-0.004, 0.001]),
    ("two diodes and breakdown", (0.5, 10e-3, 10, 50e3, 1.5, 300, 1e-12, 1), (1e-8, 2, 0, INF, 0.1, -5.5, 3.28),
     "tool", [-6.0, -0.2, 0.6], [-0.006, -0.004]),
    ("silicon two diodes", (1, 35e-3, 0.5, 1e4, 1, 298.15, 1e-12, 1), (1e-8, 2, 0, INF, 0, -5.5, 3.28), "tool",
     [-0.5, 0.3, 0.55, 0.7], [-0.03, 0.002]),
    ("CdTe-like module", (10, 20e-3, 2, 2000, 1.5, 300, 1e-14, 60), (0, 2, 1.1, 0.9, 0, -5.5, 3.28), "tool",
     [-5.0, 20.0, 40.0, 50.0], [-0.15, -0.05]),
    ("perovskite with recombination", (1, 22e-3, 2, 5e3, 1.7, 300, 1e-17, 1), (0, 2, 0.2, 1.3, 0, -5.5, 3.28),
     "tool", [-0.3, 0.3, 1.0, 1.1], [-0.02, -0.004]),
    ("shaded cell in breakdown", (1, 10e-3, 0.1, 100, 1.2, 300, 1e-12, 1), (0, 2, 0, INF, 0.1, -5.5, 3.28), "tool",
     [-6.0, -5.0, -3.0, 0.3, 0.6], [-1.0, -0.5, -0.05]),
    ("mismatch-tool cell", (153.33, 6.3056 / 153.33, 0.004267, 10.01, 1, 298.15, 2.286e-10 / 153.33, 1),
     (1.117e-6 / 153.33, 2, 0, INF, 1.036748e-4, -5.527, 3.284), "codata", [-5.4, -2.0, 0.3, 0.6], [-7.0, -6.5]),
    ("72-cell module with two diodes and breakdown", (156.25, 38e-3, 0.4, 400, 1.2, 298.15, 1e-12, 72),
     (1e-8, 2, 0, INF, 0.1, -5.5, 3.28), "tool", [-300.0, -100.0, 30.0, 45.0], [-5.5, -9.0]),
    ("pvlib issue 1757", (1, 8, 1, 1000, N_OF_2_3_VOLTS, 300, 1e-8, 1), (0, 2, 0, INF, 0.1, -5.5, 3.28), "tool",
     [-10.0, 0.0, 5.0], [-8.1, -8.5]),
    ("everything at once", (1, 22e-3, 3, 3e3, 1.3, 310, 1e-15, 2), (1e-10, 1.8, 0.3, 1.2, 0.05, -4.0, 2.5), "codata",
     [-7.0, 0.5, 1.5], [-0.05, 0.003]),
    ("no series resistance", (1, 10e-3, 0, 100, 1.2, 300, 1e-12, 1), (1e-9, 2, 0, INF, 0.1, -5.5, 3.28), "tool",
     [-5.0, 0.5], [-0.3]),
    ("series resistance dominating two diodes", (0.5, 10e-3, 1e6, 50e3, 1.5, 300, 1e-12, 1),
     (1e-8, 2, 0, INF, 0.1, -5.5, 3.28), "tool", [-1.0, 0.3, 0.8], [-5e-7, 1e-7]),
    ("large resistive cell", (85.8623, 0.0192732, 12.9892, 1276.73, 1.20153, 298.572, 3.40479e-10, 1),
     (3.40479e-07, 2, 0, INF, 0.1, -5.5, 3.28), "tool", [-20.0, 0.2], [-1.0]),
    ("dark two diodes", (0.5, 0, 10, 50e3, 1.5, 300, 1e-12, 1), (1e-8, 2, 0, INF, 0, -5.5, 3.28), "tool",
     [-0.3, 0.4], [1e-5]),
    ("default cell with CODATA constants", (0.5, 10e-3, 10, 50e3, 1.5, 300, 1e-12, 1), DEFAULTS, "codata",
     [-0.2, 0.5, 0.85], [-0.004]),
]

IRRADIANCE = 1000  # W/m^2


class Cell:
    def __init__(self, single, further, constants):
        S, Jph, Rs, Rsh, n, T, Jo, Ns = (mpf(x) for x in single)
        Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr = (mpf(x) for x in further)
        k, q = CONSTANTS[constants]
        self.Iph, self.I01, self.I02 = Jph * S, Jo * S, Jo2 * S
        self.Rs = Rs
        self.Gsh = mpf(0) if Rsh == INF else 1 / Rsh
        self.Vt, self.Vt2 = n * Ns * k * T / q, n2 * Ns * k * T / q
        self.d2mutau, self.NsVbi = d2mutau, Ns * Vbi
        self.abr, self.NsVbr, self.mbr = abr, Ns * Vbr, mbr
        self.area = S * Ns  # the light falls on every cell
        recombination = d2mutau != 0 and self.Iph != 0 and Vbi != INF
        breakdown = abr != 0 and self.Gsh != 0
        self.low = self.NsVbr if breakdown else None
        self.high = self.NsVbi if recombination else None

    def current(self, d):
        i = self.I01 * expm1(d / self.Vt) + self.I02 * expm1(d / self.Vt2) - self.Iph + d * self.Gsh
        if self.high is not None:
            i += self.Iph * self.d2mutau / (self.NsVbi - d)
        if self.low is not None:
            i += self.abr * d * self.Gsh * (1 - d / self.NsVbr) ** (-self.mbr)
        return i

    def conductance(self, d):
        return diff(self.current, d)

    def voltage(self, d):
        return d + self.Rs * self.current(d)

    def rising_root(self, f):
        """The root of a rising function of d inside the domain, by bisection to 60 digits."""
        def bound(end, toward):
            if end is not None:
                return end
            x = mpf(toward)
            while (f(x) < 0) if toward > 0 else (f(x) > 0):
                x *= 2
            return x
        low, high = bound(self.low, -1), bound(self.high, 1)
        for _ in range(400):
            middle = (low + high) / 2
            if f(middle) < 0:
                low = middle
            else:
                high = middle
        return (low + high) / 2


def figures(c):
    # A dark cell's curve passes through the origin, where bisection would
    # only come near it.
    dark = c.Iph == 0
    voc = mpf(0) if dark else c.rising_root(c.current)
    d_sc = mpf(0) if dark else c.rising_root(c.voltage)
    isc = -c.current(d_sc)
    rows = {"Isc": isc, "Voc": voc, "Rsc": c.Rs + 1 / c.conductance(d_sc), "Roc": -(c.Rs + 1 / c.conductance(voc))}
    if dark:
        return rows

    # The power -V*I along d is largest where V*I' + V'*I = 0 (I' = g, V' = 1 + Rs*g),
    # between short and open circuit.
    def power_slope_falling(d):
        if d <= d_sc:
            return mpf(-1)
        if d >= voc:
            return mpf(1)
        g = c.conductance(d)
        return (1 + c.Rs * g) * c.current(d) + c.voltage(d) * g

    d_mp = c.rising_root(power_slope_falling)
    vmp, imp = c.voltage(d_mp), -c.current(d_mp)
    pmax = vmp * imp
    rows.update({"Pmax": pmax, "Vmp": vmp, "Imp": imp, "FF": pmax / (isc * voc),
                 "Efficiency": pmax / (mpf(IRRADIANCE) / 10000) / c.area * 100})
    rows["Ix"] = -c.current(c.rising_root(lambda d: c.voltage(d) - voc / 2))
    rows["Ixx"] = -c.current(c.rising_root(lambda d: c.voltage(d) - (voc + vmp) / 2))
    return rows


def main():
    print("cell,S,Jph,Rs,Rsh,n,T,Jo,Ns,Jo2,n2,d2mutau,Vbi,abr,Vbr,mbr,constants,quantity,argument,value")
    for name, single, further, constants, voltages, currents in CELLS:
        c = Cell(single, further, constants)
        inputs = ",".join(repr(float(x)) for x in single + further) + "," + constants

        def row(quantity, argument, value):
            print(f"{name},{inputs},{quantity},{argument!r},{mp.nstr(value, 50)}")

        for quantity, value in figures(c).items():
            row(quantity, 0.0, value)
        for V in voltages:
            row("current", float(V), c.current(c.rising_root(lambda d: c.voltage(d) - V)))
        for I in currents:
            row("voltage", float(I), c.voltage(c.rising_root(lambda d: c.current(d) - I)))


main()
