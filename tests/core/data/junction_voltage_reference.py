#!/usr/bin/env python3
"""The junction voltages of exact_junction_voltage_test.cpp to 30 digits:
h(d) = I for the general cell given in the equation's terms (core/junction.h),
each double taken exactly, the root by bisection in 60-digit arithmetic."""

from mpmath import exp, mp, mpf

mp.dps = 60

# Iph, I0, Gsh, Vt, I02, Vt2, Abr, NsVbr, Mbr: PVMismatch's cell at a quarter
# sun, and the same without breakdown.
SHADED = [1.5770720194929704, 2.28618816125344e-11, 0.0998775, 0.025693, 1.117455042372326e-06, 0.051386,
          1.036748445065697e-4, -5.527260068445654, 3.284628553041425]
NO_BREAKDOWN = SHADED[:6] + [0, -5.527260068445654, 3.284628553041425]
CASES = [("shaded", SHADED, I) for I in (5.0, 0.0, -1.0, -1.5770720194929704, -3.0, -6.3, -60.0, -1e4)] + \
        [("no breakdown", NO_BREAKDOWN, I) for I in (0.0, -3.0, -60.0)]


def h(cell, d):
    Iph, I0, Gsh, Vt, I02, Vt2, Abr, Vbr, Mbr = (mpf(x) for x in cell)
    breakdown = Abr * d * Gsh * (1 - d / Vbr) ** -Mbr if Abr else 0
    return I0 * (exp(d / Vt) - 1) + I02 * (exp(d / Vt2) - 1) - Iph + d * Gsh + breakdown


def root(cell, I):
    I = mpf(I)
    low = mpf(cell[7]) if cell[6] else mpf(-1e6)
    high = mpf(2)
    for _ in range(400):
        mid = (low + high) / 2
        if h(cell, mid) < I:
            low = mid
        else:
            high = mid
    return (low + high) / 2


for name, cell, I in CASES:
    print(f'{{"{name}", {I!r}, {mp.nstr(root(cell, I), 30, min_fixed=-5, max_fixed=5)}L}},')
