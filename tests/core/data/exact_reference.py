#!/usr/bin/env python3
"""Writes exact_reference.csv: 50-digit values of the exact solver's
quantities for a table of cells, for exact_reference_test to compare with.

Run once from this folder (python3-mpmath): ./exact_reference.py > exact_reference.csv

Every input is a double, taken exactly; q and k are the model's four-digit
constants as doubles. On the curve both the terminal voltage and the current
are explicit in the junction voltage d:
  I(d) = I0*expm1(d/Vt) - Iph + d*Gsh,   V(d) = d + Rs*I(d),
so each quantity is a root in d of a rising function, found by bisection.
"""

import math

from mpmath import mp, mpf, expm1, exp

mp.dps = 60

Q = mpf(1.602e-19)
K = mpf(1.381e-23)

INF = math.inf

# name, S, Jph, Rs, Rsh, n, T, Jo, Ns, voltages, currents
CELLS = [
    ("default", 0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13, 1, [-0.2, 0.3, 0.75], [-0.004, 0.001]),
    ("no series resistance", 0.5, 10e-3, 0, 50e3, 1.5, 300, 10e-13, 1, [-0.2, 0.5, 0.85, 1.0], [-0.004, 0.02]),
    ("ideal shunt", 0.5, 10e-3, 10, INF, 1.5, 300, 10e-13, 1, [-0.2, 0.6, 1.0], [-0.004, -0.0049]),
    ("ideal cell", 0.5, 10e-3, 0, INF, 1.5, 300, 10e-13, 1, [-5.0, 0.45, 0.95], [-0.0049999, 1e-3]),
    ("GaAs-like", 0.5, 25e-3, 1, 50e3, 1, 300, 1e-19, 1, [-0.2, 0.9, 1.1], [-0.012, 0.005]),
    ("perovskite-like", 1, 22e-3, 2, 5e3, 1.7, 300, 1e-17, 1, [0.3, 1.0, 1.2], [-0.02, -0.005]),
    ("72-cell module", 156.25, 38e-3, 0.4, 400, 1.2, 298.15, 1e-12, 72, [-1.0, 30.0, 45.0, 50.0], [-5.5, -1.0]),
    ("60-cell ideal module", 243.36, 40e-3, 0, INF, 1.05, 318.15, 1e-13, 60, [20.0, 40.0], [-9.0, -0.5]),
    ("dark", 0.5, 0, 10, 50e3, 1.5, 300, 10e-13, 1, [-0.2, 0.4, 0.7], [-1e-6, 1e-4]),
    ("dark ideal shunt", 1, 0, 0, INF, 2, 320, 1e-11, 1, [-0.3, 0.5], [-5e-12, 2e-3]),
]

IRRADIANCE = 1000  # W/m^2


class Cell:
    def __init__(self, S, Jph, Rs, Rsh, n, T, Jo, Ns):
        self.Iph = mpf(Jph) * mpf(S)
        self.I0 = mpf(Jo) * mpf(S)
        self.Rs = mpf(Rs)
        self.Gsh = mpf(0) if Rsh == INF else 1 / mpf(Rsh)
        self.Vt = mpf(Ns) * mpf(n) * K * mpf(T) / Q
        self.area = mpf(S) * mpf(Ns)  # the light falls on every cell

    def current(self, d):
        return self.I0 * expm1(d / self.Vt) - self.Iph + d * self.Gsh

    def conductance(self, d):
        return self.I0 * exp(d / self.Vt) / self.Vt + self.Gsh

    def voltage(self, d):
        return d + self.Rs * self.current(d)


def rising_root(f):
    """The root of a rising function of d, by bisection to 60 digits."""
    low, high = mpf(-1), mpf(1)
    while f(low) > 0:
        low *= 2
    while f(high) < 0:
        high *= 2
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
    voc = mpf(0) if dark else rising_root(c.current)
    d_sc = mpf(0) if dark else rising_root(c.voltage)
    isc = -c.current(d_sc)
    rows = {"Isc": isc, "Voc": voc, "Rsc": c.Rs + 1 / c.conductance(d_sc), "Roc": -(c.Rs + 1 / c.conductance(voc))}
    if dark:
        return rows

    # dP/dd = -(V'*I + V*I') with I' = g and V' = 1 + Rs*g falls through zero
    # at the maximum power point, between short and open circuit.
    def power_slope_falling(d):
        g = c.conductance(d)
        return (1 + c.Rs * g) * c.current(d) + c.voltage(d) * g

    d_mp = rising_root(power_slope_falling)
    vmp, imp = c.voltage(d_mp), -c.current(d_mp)
    pmax = vmp * imp
    rows.update({"Pmax": pmax, "Vmp": vmp, "Imp": imp, "FF": pmax / (isc * voc),
                 "Efficiency": pmax / (mpf(IRRADIANCE) / 10000) / c.area * 100})
    rows["Ix"] = -c.current(rising_root(lambda d: c.voltage(d) - voc / 2))
    rows["Ixx"] = -c.current(rising_root(lambda d: c.voltage(d) - (voc + vmp) / 2))
    return rows


def main():
    print("cell,S,Jph,Rs,Rsh,n,T,Jo,Ns,quantity,argument,value")
    for name, S, Jph, Rs, Rsh, n, T, Jo, Ns, voltages, currents in CELLS:
        c = Cell(S, Jph, Rs, Rsh, n, T, Jo, Ns)
        inputs = ",".join(repr(float(x)) for x in (S, Jph, Rs, Rsh, n, T, Jo, Ns))

        def row(quantity, argument, value):
            print(f"{name},{inputs},{quantity},{argument!r},{mp.nstr(value, 50)}")

        for quantity, value in figures(c).items():
            row(quantity, 0.0, value)
        for V in voltages:
            row("current", float(V), c.current(rising_root(lambda d: c.voltage(d) - V)))
        for I in currents:
            row("voltage", float(I), c.voltage(rising_root(lambda d: c.current(d) - I)))


main()
