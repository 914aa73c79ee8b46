#!/usr/bin/env python3
"""ivcurve.compat against the Lambert-W path that pvlib's default method takes
(lambertw_bench's explicit solution in numpy and scipy), side by side in one
run on one core: singlediode, i_from_v and v_from_i of 100,000 random
plausible cells, and i_from_v and v_from_i on 1,000 curves of 100 points.

Usage: PYTHONPATH=build/python python3 bench/compat_bench.py [CELLS] [ROUNDS]
Each time is the median of ROUNDS rounds (default 5), the contenders taking
turns within every round; the ratio is Lambert-W's time over ivcurve's, clock
and processor time (on a shared machine the clock counts others' time too).

The Lambert-W singlediode is pvlib's: Isc = I(0), Voc = V(0), the maximum
power by golden-section search on [0, Voc] to 1e-8 V, then I at Voc/2 and at
(Voc + Vmp)/2.
"""

import sys

import numpy as np

from ivcurve import compat
from lambertw_bench import BOLTZMANN_CONSTANT, ELEMENTARY_CHARGE, LambertCells, median_times
from python_bench import SEED, plausible_cells

CURVES, POINTS = 1000, 100


def device_terms(cells):
    """The cells as pvlib takes them: IL, I0, Rs, Rsh, nNsVth."""
    return (cells["Jph"] * cells["S"], cells["Jo"] * cells["S"], cells["Rs"], cells["Rsh"],
            cells["n"] * BOLTZMANN_CONSTANT * cells["T"] / ELEMENTARY_CHARGE)


def lambert_singlediode(device):
    cells = LambertCells.of_device(*device)
    Isc, Voc, Pmax, Vmp = cells.figures()
    return Isc, Voc, Pmax / Vmp, Vmp, Pmax, cells.current(Voc / 2), cells.current((Voc + Vmp) / 2)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    device = device_terms(plausible_cells(count))
    voc = compat.singlediode(*device)["v_oc"]
    V = 0.5 * voc
    I = 0.5 * device[0]
    curve_cells = tuple(np.asarray(p[:CURVES])[:, None] for p in device)
    curve_V = np.linspace(0, 1, POINTS)[None, :] * voc[:CURVES, None]
    lambert = LambertCells.of_device(*device)
    lambert_curves = LambertCells.of_device(*curve_cells)

    contenders = {
        "compat singlediode": lambda: compat.singlediode(*device),
        "lambertw singlediode": lambda: lambert_singlediode(device),
        "compat i_from_v": lambda: compat.i_from_v(V, *device),
        "lambertw i_from_v": lambda: lambert.current(V),
        "compat v_from_i": lambda: compat.v_from_i(I, *device),
        "lambertw v_from_i": lambda: lambert.voltage(I),
        "compat i_from_v curves": lambda: compat.i_from_v(curve_V, *curve_cells),
        "lambertw i_from_v curves": lambda: lambert_curves.current(curve_V),
        "compat v_from_i curves": lambda: compat.v_from_i(curve_V * 0 + curve_cells[0] * 0.5, *curve_cells),
        "lambertw v_from_i curves": lambda: lambert_curves.voltage(curve_V * 0 + curve_cells[0] * 0.5),
    }
    times, _ = median_times(contenders, rounds)
    print(f"{count} random plausible cells (seed {SEED}) and {CURVES} curves of {POINTS} points, one core; "
          f"medians of {rounds} rounds")
    print("| call | ivcurve.compat, ms | Lambert-W, ms | Lambert-W / compat (CPU) |")
    print("|---|---|---|---|")
    for call in ("singlediode", "i_from_v", "v_from_i", "i_from_v curves", "v_from_i curves"):
        (c_clock, c_cpu), (l_clock, l_cpu) = times["compat " + call], times["lambertw " + call]
        print(f"| {call} | {c_clock * 1e3:.1f} | {l_clock * 1e3:.1f} | {l_clock / c_clock:.2f}x "
              f"({l_cpu / c_cpu:.2f}x) |")


if __name__ == "__main__":
    main()
