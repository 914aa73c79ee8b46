#!/usr/bin/env python3
"""Writes measured curve files of known cells, for timing ivcurve-cli --fit
over many files:

    PYTHONPATH=build/python /usr/bin/python3 bench/measured_curve_files.py /tmp/curves 1000
    /usr/bin/time -v build/cli/ivcurve-cli --fit /tmp/curves/*.csv --jobs=2

The cells are of one kind, as a production line measures them: the window's
area (0.5 cm^2) and temperature (300 K), Jph 15 to 40 mA/cm^2, n 1 to 2, Jo
1e-13 to 1e-8 A/cm^2 (log scale), Rs dropping 2 to 15 % of Voc at Isc and shunt
currents at Voc of 0.03 to 3 % of Isc, as the fit's plausible test cells. Each
file holds 100 points from 0 V to the cell's Voc, the current counted as curve
tracers count it (generated, positive), with tracer noise of 0.1 % of Isc. The
seed is fixed, so every run writes the same files.
"""

import os
import sys

import numpy as np

import ivcurve

POINTS = 100
NOISE_SHARE = 1e-3  # of Isc
SEED = 26


def log_uniform(rng, low, high):
    return 10 ** rng.uniform(np.log10(low), np.log10(high))


def plausible_cell(rng):
    cell = {"Jph": rng.uniform(15e-3, 40e-3), "n": rng.uniform(1, 2), "Jo": log_uniform(rng, 1e-13, 1e-8)}
    ideal = ivcurve.exact_figures(**cell, Rs=0, Rsh=float("inf"))
    cell["Rs"] = rng.uniform(0.02, 0.15) * ideal["Voc"] / ideal["Isc"]
    cell["Rsh"] = ideal["Voc"] / (log_uniform(rng, 3e-4, 3e-2) * ideal["Isc"])
    return cell


def main() -> None:
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(SEED)
    for number in range(count):
        cell = plausible_cell(rng)
        figures = ivcurve.exact_figures(**cell)
        V = np.linspace(0, figures["Voc"], POINTS)
        I = -ivcurve.exact_current(V, **cell)["I"] + rng.normal(0, NOISE_SHARE * figures["Isc"], POINTS)
        with open(os.path.join(folder, f"{number:05d}.csv"), "w") as out:
            out.write("V,I\n")
            out.writelines(f"{v!r},{i!r}\n" for v, i in zip(V, I))


if __name__ == "__main__":
    main()
