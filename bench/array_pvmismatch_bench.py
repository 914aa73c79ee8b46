#!/usr/bin/env python3
"""PVMismatch's default system beside ivcurve's arrays, in one run: the time
of one recalculation and the maximum power of each (10 strings of 10 modules
of 96 cells, all at 0.75 sun; then in full sun with cells 0-29 of module 3 of
string 1 at a quarter sun).

PVMismatch is used only where it is importable (its folder on PYTHONPATH);
it is never a dependency of ivcurve. ivcurve's figures come from
array_bench (bench/array_bench.cpp) and from the Python module.

Usage: array_pvmismatch_bench.py BUILD_DIR
"""

import json
import subprocess
import sys
import time

import numpy as np

REPEATS = 5
CELL = dict(S=1, Rs=0.004267236774264931, Rsh=10.01226369025448, Jo=2.28618816125344e-11, n=1,
            Jo2=1.117455042372326e-06, n2=2, T=298.15, abr=1.036748445065697e-4, Vbr=-5.527260068445654,
            mbr=3.284628553041425)
FULL_SUN, THREE_QUARTER_SUN, QUARTER_SUN = 6.308288221689036, 4.731216127069354, 1.5770720194929704


def best_of(call, prepare=lambda: None):
    best = float("inf")
    for _ in range(REPEATS):
        prepare()
        start = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - start)
    return best, result


def pvmismatch_times():
    try:
        from pvmismatch import pvsystem
    except ImportError:
        print("PVMismatch is not importable: its side is left out")
        return {}
    system = pvsystem.PVsystem()

    def three_quarter():
        system.setSuns(0.75)
        return system.Pmp

    def shaded():
        system.setSuns({1: {3: {"Ee": [0.25] * 30, "cells": list(range(30))}}})
        return system.Pmp

    # One recalculation each: the shade is set on the system in full sun, not timed.
    return {"DefaultSystemThreeQuarterSun": best_of(three_quarter, lambda: system.setSuns(1.0)),
            "DefaultSystemShadedModule": best_of(shaded, lambda: system.setSuns(1.0))}


def ivcurve_times(build):
    done = subprocess.run([f"{build}/bench/array_bench", "--benchmark_format=json",
                           f"--benchmark_repetitions={REPEATS}", "--benchmark_report_aggregates_only=true"],
                          capture_output=True, text=True, check=True)
    times = {}
    for run in json.loads(done.stdout)["benchmarks"]:
        # The array's cases; the junction solves beside them carry no Pmax.
        if run["aggregate_name"] == "median" and "Pmax_W" in run:
            seconds = run["real_time"] * {"us": 1e-6, "ms": 1e-3, "ns": 1e-9}[run["time_unit"]]
            times[run["run_name"]] = (seconds, run["Pmax_W"])
    return times


def python_times(build):
    sys.path.insert(0, f"{build}/python")
    import ivcurve

    def system(jph):
        cells = ivcurve.array_cells(strings=10, modules=10, substrings=3, cells_per_substring=32, Jph=jph, **CELL)
        cells["substring"] = np.tile(np.repeat([0, 1, 2], [24, 48, 24]), 100)
        return cells.drop(columns="cell")

    three_quarter = system(THREE_QUARTER_SUN)
    shaded = system(FULL_SUN)
    shaded.loc[(shaded.string == 1) & (shaded.module == 3) & (np.arange(len(shaded)) % 96 < 30), "Jph"] = QUARTER_SUN
    return {"DefaultSystemThreeQuarterSun": best_of(lambda: ivcurve.array_figures(three_quarter)["Pmax"]),
            "DefaultSystemShadedModule": best_of(lambda: ivcurve.array_figures(shaded)["Pmax"])}


def main():
    build = sys.argv[1]
    peer = pvmismatch_times()
    native = ivcurve_times(build)
    module = python_times(build)
    print(f"{'case':30} {'PVMismatch s':>13} {'ivcurve C++ s':>14} {'ivcurve Python s':>17} {'ratio C++':>10}"
          f" {'PVMismatch Pmax W':>18} {'ivcurve Pmax W':>20}")
    for case in ["DefaultSystemThreeQuarterSun", "DefaultSystemShadedModule"]:
        peer_time, peer_pmax = peer.get(case, (float("nan"), float("nan")))
        native_time, native_pmax = native[case]
        print(f"{case:30} {peer_time:13.4f} {native_time:14.6f} {module[case][0]:17.6f} "
              f"{peer_time / native_time:10.0f} {peer_pmax:18.6f} {native_pmax:20.12f}")
    print(f"ModuleWithOneShadedCell: {native['ModuleWithOneShadedCell'][0] * 1e6:.1f} us")


if __name__ == "__main__":
    main()
