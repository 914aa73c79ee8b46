#!/usr/bin/env python3
"""ivcurve's exact curve against the explicit Lambert-W solution as Python code
usually computes it with numpy and scipy, side by side in one run: the figures
of 100,000 random plausible cells on one and on two threads, one curve of the
sweep's 1,100 voltages, one call on a single voltage, 1,000 curves of 100
voltages in one call, and the voltages at currents: 1,100 along one curve and
100 along each of 1,000 curves; and how far the Lambert-W figures and curve are
from ivcurve's correctly rounded ones. Every ivcurve call runs on one thread
but for the figures' two-thread column.

Usage: PYTHONPATH=build/python python3 bench/lambertw_bench.py [CELLS] [ROUNDS]
Each time is the median of ROUNDS rounds (default 5), all contenders taking
turns within every round so that they meet the same load on the machine. Beside
the clock, the processor time the process used: on a machine that others share,
the clock counts their time too.

The Lambert-W path works in double on the generated current (positive for a lit
cell), with IL = Jph*S, I0 = Jo*S, Gsh = 1/Rsh and a = n*k*T/q (the model's
four-digit q and k):
  I(V)  = (IL + I0 - V*Gsh)/(1 + Rs*Gsh) - (a/Rs) * W(x),
          x = Rs*I0/(a*(1 + Rs*Gsh)) * exp((Rs*(IL + I0) + V)/(a*(1 + Rs*Gsh)))
  V(I)  = (IL + I0 - I)*Rsh - I*Rs - a*W(y),  y = I0*Rsh/a * exp(Rsh*(IL + I0 - I)/a)
Isc is I(0), Voc is V(0), and Pmax the largest I(V)*V found by a golden-section
search on [0, Voc] for all cells at once, to 1e-8 V. Where x or y overflows,
W comes from its logarithm by Newton's method on w + log(w) = log(x).
"""

from concurrent.futures import ThreadPoolExecutor
import statistics
import sys
import time

import numpy as np
from scipy.special import lambertw

import ivcurve
from python_bench import SEED, plausible_cells

ELEMENTARY_CHARGE = 1.602e-19  # C, the model's
BOLTZMANN_CONSTANT = 1.381e-23  # J/K, the model's
GOLDEN_SECTION_TOLERANCE = 1e-8  # V
MANY_CURVES = 1000
POINTS_PER_CURVE = 100


def lambert_w_of_exp(log_argument):
    """W(exp(log_argument)), also where exp(log_argument) overflows."""
    with np.errstate(over="ignore"):
        argument = np.exp(log_argument)
    w = lambertw(argument).real
    large = ~np.isfinite(argument)
    if large.any():
        big = log_argument[large]
        estimate = big
        for _ in range(3):
            estimate = estimate * (1 - np.log(estimate) + big) / (1 + estimate)
        w[large] = estimate
    return w


class LambertCells:
    """The cells' constants of the explicit solution; every method is vectorised
    over the cells (and broadcasts against a voltage array)."""

    def __init__(self, S, Jph, Rs, Rsh, n, T, Jo):
        self.set(Jph * S, Jo * S, Rs, Rsh, n * BOLTZMANN_CONSTANT * T / ELEMENTARY_CHARGE)

    @classmethod
    def of_device(cls, IL, I0, Rs, Rsh, a):
        """The cells in pvlib's terms: photocurrent, saturation current, the
        resistances and nNsVth."""
        cells = cls.__new__(cls)
        cells.set(IL, I0, Rs, Rsh, a)
        return cells

    def set(self, IL, I0, Rs, Rsh, a):
        self.IL = IL
        self.I0 = I0
        self.Rs = Rs
        self.Rsh = Rsh
        self.Gsh = 1 / Rsh
        self.a = a

    def current(self, V):
        """Generated current at V."""
        scale = 1 + self.Rs * self.Gsh
        log_x = (np.log(self.Rs * self.I0 / (self.a * scale))
                 + (self.Rs * (self.IL + self.I0) + V) / (self.a * scale))
        return ((self.IL + self.I0 - V * self.Gsh) / scale
                - self.a / self.Rs * lambert_w_of_exp(log_x))

    def voltage(self, I):
        """Voltage at generated current I."""
        log_y = np.log(self.I0 * self.Rsh / self.a) + self.Rsh * (self.IL + self.I0 - I) / self.a
        return (self.IL + self.I0 - I) * self.Rsh - I * self.Rs - self.a * lambert_w_of_exp(log_y)

    def figures(self):
        """Isc, Voc, Pmax and Vmp of every cell."""
        Isc = self.current(0.0)
        Voc = self.voltage(0.0)
        low, high = np.zeros_like(Voc), Voc.copy()
        ratio = (np.sqrt(5) - 1) / 2
        left, right = high - ratio * (high - low), low + ratio * (high - low)
        power_left, power_right = left * self.current(left), right * self.current(right)
        while np.max(high - low) > GOLDEN_SECTION_TOLERANCE:
            rising = power_left < power_right  # the maximum lies right of `left`
            low = np.where(rising, left, low)
            high = np.where(rising, high, right)
            left_next = np.where(rising, right, high - ratio * (high - low))
            right_next = np.where(rising, low + ratio * (high - low), left)
            fresh = np.where(rising, right_next, left_next)
            power_fresh = fresh * self.current(fresh)
            power_left, power_right = (np.where(rising, power_right, power_fresh),
                                       np.where(rising, power_fresh, power_left))
            left, right = left_next, right_next
        return (Isc, Voc, np.maximum(power_left, power_right),
                np.where(power_left > power_right, left, right))


def lambert_figures(cells, threads):
    """The Lambert-W figures, the cells split among threads (numpy and scipy
    release the GIL inside their loops)."""
    if threads == 1:
        return LambertCells(**cells).figures()
    parts = [{name: values[part] for name, values in cells.items()}
             for part in np.array_split(np.arange(len(cells["S"])), threads)]
    with ThreadPoolExecutor(max_workers=threads) as pool:
        pieces = list(pool.map(lambda part: LambertCells(**part).figures(), parts))
    return tuple(np.concatenate(figure) for figure in zip(*pieces))


def timed(work):
    """The work's result and its seconds of clock and of processor time."""
    clock, processor = time.perf_counter(), time.process_time()
    result = work()
    return result, time.perf_counter() - clock, time.process_time() - processor


def median_times(contenders, rounds):
    """Median clock and processor seconds of each contender, taking turns."""
    times = {name: [] for name in contenders}
    results = {}
    for _ in range(rounds):
        for name, work in contenders.items():
            results[name], clock, processor = timed(work)
            times[name].append((clock, processor))
    return ({name: (statistics.median(c for c, _ in measured), statistics.median(p for _, p in measured))
             for name, measured in times.items()}, results)


def max_relative_error(approximate, exact):
    return float(np.max(np.abs(approximate - exact) / np.abs(exact)))


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    cells = plausible_cells(count)
    default_cell = {"S": 0.5, "Jph": 10e-3, "Rs": 10.0, "Rsh": 50e3, "n": 1.5, "T": 300.0, "Jo": 1e-12}
    V = ivcurve.sweep()["V"]
    lambert_default = LambertCells(**{k: np.float64(v) for k, v in default_cell.items()})
    calls, curves = 2000, 100
    # 1,000 curves of 100 points: each of the first 1,000 plausible cells along
    # a row, its voltages across the sweep's range and its generated currents
    # from short circuit to a tenth of it.
    many_cells = {name: values[:MANY_CURVES, None] for name, values in cells.items()}
    many_V = np.linspace(-0.2, 0.9, POINTS_PER_CURVE)
    lambert_many = LambertCells(**many_cells)
    many_I = lambert_many.current(0.0) * np.linspace(1, 0.1, POINTS_PER_CURVE)
    curve_I = lambert_default.current(V)

    def repeated(call, times):
        return lambda: [call() for _ in range(times)][0]

    contenders = {
        "ivcurve 1": lambda: ivcurve.exact_figures(**cells, threads=1),
        "lambertw 1": lambda: lambert_figures(cells, 1),
        "ivcurve 2": lambda: ivcurve.exact_figures(**cells, threads=2),
        "lambertw 2": lambda: lambert_figures(cells, 2),
        "ivcurve curve": repeated(lambda: ivcurve.exact_current(V), curves),
        "lambertw curve": repeated(lambda: lambert_default.current(V), curves),
        "ivcurve call": repeated(lambda: ivcurve.exact_current(0.5), calls),
        "lambertw call": repeated(lambda: lambert_default.current(0.5), calls),
        "ivcurve curves": lambda: ivcurve.exact_current(many_V, **many_cells, threads=1),
        "lambertw curves": lambda: lambert_many.current(many_V),
        "ivcurve voltage": repeated(
            lambda: ivcurve.exact_voltage(curve_I, convention="generated", threads=1), curves),
        "lambertw voltage": repeated(lambda: lambert_default.voltage(curve_I), curves),
        "ivcurve voltages": lambda: ivcurve.exact_voltage(many_I, **many_cells, convention="generated", threads=1),
        "lambertw voltages": lambda: lambert_many.voltage(many_I),
    }
    times, results = median_times(contenders, rounds)

    exact = results["ivcurve 1"]
    if (exact["error"] != "").any():
        sys.exit(f"a plausible cell has no exact figures: {exact['error'][exact['error'] != ''][0]}")
    Isc, Voc, Pmax, _ = results["lambertw 1"]
    curve = -results["lambertw curve"]  # forward, as ivcurve counts it
    exact_curve = results["ivcurve curve"]["I"]

    def per_second(name):
        clock, processor = times[name]
        return f"{count / clock:>12,.0f} ({count / processor:>9,.0f} CPU)"

    def microseconds(name, per=1):
        clock, processor = times[name]
        return f"{clock / per * 1e6:>9.1f} ({processor / per * 1e6:>7.1f} CPU)"

    print(f"{count} random plausible cells (seed {SEED}), the sweep's {len(V)} voltages of the "
          f"default cell; medians of {rounds} rounds; clock (processor time)")
    print("|          | cells/s, one thread        | cells/s, two threads       "
          "| one curve of 1,100 voltages, us | one call on a voltage, us |")
    print("|---|---|---|---|---|")
    for label, key in (("ivcurve", "ivcurve"), ("Lambert-W", "lambertw")):
        print(f"| {label:<8} | {per_second(key + ' 1')} | {per_second(key + ' 2')} "
              f"| {microseconds(key + ' curve', curves)} | {microseconds(key + ' call', calls)} |")
    print("| road, one thread | ivcurve, CPU us | Lambert-W, CPU us | ivcurve's lead |")
    print("|---|---|---|---|")
    for label, key, per in (("exact figures per cell", " 1", count), ("one curve of 1,100 voltages", " curve", curves),
                            (f"{MANY_CURVES:,} curves of {POINTS_PER_CURVE} voltages", " curves", 1),
                            ("voltages at 1,100 currents", " voltage", curves),
                            (f"voltages at {POINTS_PER_CURVE} currents of {MANY_CURVES:,} curves", " voltages", 1)):
        ours, theirs = times["ivcurve" + key][1], times["lambertw" + key][1]
        print(f"| {label} | {ours / per * 1e6:,.3f} | {theirs / per * 1e6:,.3f} | {theirs / ours:.2f}x |")
    print("Lambert-W against ivcurve, largest relative error over the cells and the curve:")
    print(f"  Isc {max_relative_error(Isc, exact['Isc']):.2e}  Voc {max_relative_error(Voc, exact['Voc']):.2e}"
          f"  Pmax {max_relative_error(Pmax, exact['Pmax']):.2e}"
          f"  curve {max_relative_error(curve, exact_curve):.2e}")


if __name__ == "__main__":
    main()
