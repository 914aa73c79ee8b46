#!/usr/bin/env python3
"""The arrays' figures in 30-digit arithmetic (mpmath), written once into
data/array_reference.csv for array_figures_test.cpp.

Each cell's voltage at a current is the root of the junction equation found by
bracketed iteration, a substring's the sum of its cells' held up by the bypass,
a string's the sum of its substrings'; strings in parallel add their currents
at one voltage. The maxima are found on a grid of the power against the
voltage and refined where its numerical derivative vanishes: none of the
tool's derivatives or orderings are used.

Usage: array_reference.py [CASE...] > data/array_reference.csv (every case
by default, else the rows of the cases named)
"""

import csv
import sys

from mpmath import exp, mp, mpf

mp.dps = 30
Q = mpf("1.602e-19")
K = mpf("1.381e-23")
GRID = 160

# Each case: its shape, the base cell, the bypass, the shaded cells
# ("string module first-last Jph" separated by ";"), and the cell whose
# dissipation at the maximum is checked ("string module cell").
BASE = dict(S=1, Jph=6.308288221689036, Rs=0.004267236774264931, Rsh=10.01226369025448, n=1, T=298.15,
            Jo=2.28618816125344e-11)
# PVMismatch's default system with the tool's constants: 10 strings of 10
# modules of 96 cells, in full light at 0.75 sun, and with 30 cells of a
# module at a quarter sun.
PVMISMATCH_CELL = dict(S=1, Jph=6.308288221689036, Rs=0.004267236774264931, Rsh=10.01226369025448, n=1, T=298.15,
                       Jo=2.28618816125344e-11, Jo2=1.117455042372326e-06, n2=2, abr=1.036748445065697e-4,
                       Vbr=-5.527260068445654, mbr=3.284628553041425)
CASES = [
    dict(case="pvmismatch_three_quarter_sun", strings=10, modules=10, substrings="24 48 24",
         cell=dict(PVMISMATCH_CELL, Jph=4.731216127069354), bypass="clamp -0.5", shade="0 0 0-0 4.731216127069354",
         hot="0 0 0"),
    dict(case="pvmismatch_shaded_module", strings=10, modules=10, substrings="24 48 24", cell=PVMISMATCH_CELL,
         bypass="clamp -0.5", shade="1 3 0-29 1.5770720194929704", hot="1 3 0"),
    dict(case="module_one_cell", strings=1, modules=1, substrings="24 48 24", cell=BASE, bypass="clamp -0.5",
         shade="0 0 0-0 1.5770720194929704", hot="0 0 0"),
    dict(case="module_sharp_knee", strings=1, modules=1, substrings="24 48 24", cell=dict(BASE, Rsh=1000),
         bypass="clamp -0.5", shade="0 0 30-30 1.2", hot="0 0 30"),
    dict(case="module_two_substrings", strings=1, modules=2, substrings="24 48 24", cell=dict(BASE, Rsh=1000),
         bypass="clamp -0.5", shade="0 0 0-0 2.5; 0 1 40-41 1.0", hot="0 1 40"),
    dict(case="module_diode_bypass", strings=1, modules=1, substrings="24 48 24", cell=dict(BASE, Rsh=1000),
         bypass="diode 1e-9 1.1 300", shade="0 0 30-30 1.2", hot="0 0 30"),
    dict(case="parallel_strings", strings=3, modules=2, substrings="10 10", cell=dict(BASE, Rsh=200),
         bypass="clamp -0.6", shade="1 0 0-3 2.0; 2 1 12-12 0.5", hot="2 1 12"),
]


def thermal(n, T):
    return mpf(n) * K * mpf(T) / Q


class Cell:
    """Two diodes, the shunt and the reverse breakdown (Bishop's term)."""

    def __init__(self, p):
        S = mpf(p["S"])
        self.Iph, self.I0 = mpf(p["Jph"]) * S, mpf(p["Jo"]) * S
        self.Rs, self.Gsh, self.Vt = mpf(p["Rs"]), 1 / mpf(p["Rsh"]), thermal(p["n"], p["T"])
        self.I02, self.Vt2 = mpf(p.get("Jo2", 0)) * S, thermal(p.get("n2", 2), p["T"])
        self.abr, self.Vbr, self.mbr = mpf(p.get("abr", 0)), mpf(p.get("Vbr", -5.5)), mpf(p.get("mbr", 3.28))
        self.cache = {}

    def junction(self, d):
        breakdown = self.abr * (1 - d / self.Vbr) ** -self.mbr if self.abr else 0
        return (self.I0 * (exp(d / self.Vt) - 1) + self.I02 * (exp(d / self.Vt2) - 1) - self.Iph +
                d * self.Gsh * (1 + breakdown))

    def voltage(self, I):
        if I not in self.cache:
            low, high = mpf(-1), mpf(1)
            while self.junction(low) > I:
                # Above the breakdown voltage, where the equation is defined.
                low = (low + self.Vbr) / 2 if self.abr and 2 * low <= self.Vbr else 2 * low
            while self.junction(high) < I:
                high *= 2
            d = solve(lambda d: self.junction(d) - I, low, high)
            self.cache[I] = d + I * self.Rs
        return self.cache[I]


def solve(f, a, b):
    """The root of f between a and b, where it changes sign, by the Illinois
    variant of regula falsi, until the bracket is a few units of the working
    precision wide."""
    fa, fb = f(a), f(b)
    if fa == 0:
        return a
    if fb == 0:
        return b
    assert (fa < 0) != (fb < 0), (a, b, fa, fb)
    side = 0
    while abs(b - a) > mpf(2) ** (8 - mp.prec) * (abs(a) + abs(b)) + mpf(10) ** -60:
        c = (a * fb - b * fa) / (fb - fa)
        if not a < c < b and not b < c < a:
            c = (a + b) / 2
        fc = f(c)
        if fc == 0:
            return c
        if (fc < 0) == (fb < 0):
            b, fb = c, fc
            if side == -1:
                fa /= 2
            side = -1
        else:
            a, fa = c, fc
            if side == 1:
                fb /= 2
            side = 1
    return (a + b) / 2


def expand(f, target):
    """A bracket [a, b] of the increasing f's crossing of target."""
    a, b = mpf(-1), mpf(1)
    while f(a) > target:
        a *= 2
    while f(b) < target:
        b *= 2
    return a, b


class Substring:
    def __init__(self, cells, bypass):
        self.cells = cells  # [(Cell, count)]
        kind, *values = bypass.split()
        self.clamp = mpf(values[0]) if kind == "clamp" else None
        if kind == "diode":
            self.Ib0, self.Vtb = mpf(values[0]), thermal(values[1], values[2])

    def cells_voltage(self, I):
        return sum(count * cell.voltage(I) for cell, count in self.cells)

    def voltage(self, I):
        if self.clamp is not None:
            return max(self.cells_voltage(I), self.clamp)
        through = lambda u: u - self.Ib0 * (exp(-self.cells_voltage(u) / self.Vtb) - 1)
        u = solve(lambda u: through(u) - I, *expand(through, I))
        return self.cells_voltage(u)

    def cell_current(self, I):
        if self.clamp is not None:
            if self.cells_voltage(I) >= self.clamp:
                return I
            return solve(lambda u: self.cells_voltage(u) - self.clamp, *expand(self.cells_voltage, self.clamp))
        through = lambda u: u - self.Ib0 * (exp(-self.cells_voltage(u) / self.Vtb) - 1)
        return solve(lambda u: through(u) - I, *expand(through, I))


def build(case):
    substring_sizes = [int(s) for s in case["substrings"].split()]
    shaded = {}
    for part in case["shade"].split(";"):
        s, m, cells, jph = part.split()
        first, last = (int(c) for c in cells.split("-"))
        for c in range(first, last + 1):
            shaded[(int(s), int(m), c)] = float(jph)
    kinds = {}

    def cell_of(jph):
        if jph not in kinds:
            kinds[jph] = Cell(dict(case["cell"], Jph=jph))
        return kinds[jph]

    strings = []  # each a list of Substrings
    where = {}  # (string, module, cell) -> (string index, substring object, cell object)
    for s in range(case["strings"]):
        substrings = []
        for m in range(case["modules"]):
            c = 0
            for size in substring_sizes:
                counts = {}
                members = []
                for _ in range(size):
                    cell = cell_of(shaded.get((s, m, c), case["cell"]["Jph"]))
                    counts[cell] = counts.get(cell, 0) + 1
                    members.append((c, cell))
                    c += 1
                sub = Substring(list(counts.items()), case["bypass"])
                substrings.append(sub)
                for index, cell in members:
                    where[(s, m, index)] = (s, sub, cell)
        strings.append(substrings)
    return strings, where


def string_current(substrings, V):
    volt = lambda I: sum(sub.voltage(I) for sub in substrings)
    return solve(lambda I: volt(I) - V, *expand(volt, V))


def golden_maximum(f, a, b):
    """The maximum of f on [a, b] by golden-section search: the voltage to
    about the square root of the working precision, the power to all of it."""
    ratio = (mp.sqrt(5) - 1) / 2
    c, d = b - ratio * (b - a), a + ratio * (b - a)
    fc, fd = f(c), f(d)
    while b - a > mpf(10) ** -16 * abs(b):
        if fc > fd:
            b, d, fd = d, c, fc
            c = b - ratio * (b - a)
            fc = f(c)
        else:
            a, c, fc = c, d, fd
            d = a + ratio * (b - a)
            fd = f(d)
    return (a + b) / 2


def figures(case):
    strings, where = build(case)
    current = lambda V: sum(string_current(subs, V) for subs in strings)
    voc = solve(current, *expand(current, 0))
    isc = -current(mpf(0))
    power = lambda V: -V * current(V)
    grid = [voc * i / GRID for i in range(GRID + 1)]
    p = [power(v) for v in grid]
    maxima = []
    for i in range(1, GRID):
        if p[i - 1] < p[i] >= p[i + 1]:
            v = golden_maximum(power, grid[i - 1], grid[i + 1])
            maxima.append((v, power(v)))
    vmp, pmax = max(maxima, key=lambda m: m[1])
    hot_s, hot_m, hot_c = (int(x) for x in case["hot"].split())
    s, sub, cell = where[(hot_s, hot_m, hot_c)]
    u = sub.cell_current(string_current(strings[s], vmp))
    return dict(Isc=isc, Voc=voc, Pmax=pmax, Vmp=vmp, Imp=pmax / vmp,
                maxima="; ".join(f"{mp.nstr(v, 25)} {mp.nstr(pw, 25)}" for v, pw in maxima),
                hot_power=cell.voltage(u) * u)


def main():
    fields = ["case", "strings", "modules", "substrings"] + list(PVMISMATCH_CELL) + ["bypass", "shade", "hot"]
    results = ["Isc", "Voc", "Pmax", "Vmp", "Imp", "maxima", "hot_power"]
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(fields + results)
    chosen = sys.argv[1:]
    for case in CASES:
        if chosen and case["case"] not in chosen:
            continue
        got = figures(case)
        row = [case[f] if f in case else (repr(case["cell"][f]) if f in case["cell"] else "") for f in fields]
        out.writerow(row + [got[r] if isinstance(got[r], str) else mp.nstr(got[r], 25) for r in results])
        sys.stdout.flush()


if __name__ == "__main__":
    main()
