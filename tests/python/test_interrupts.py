"""Ctrl-C in the middle of a long call: the call itself raises
KeyboardInterrupt, rather than finishing its work first."""

import _thread
import sys
import threading

import numpy as np
import pytest

import ivcurve

# Well inside the calls below, which take seconds.
INTERRUPT_AFTER_S = 0.2


def how_the_call_ended(function, *arguments, watched=None, **keywords):
    """Ctrl-C INTERRUPT_AFTER_S into function(...): "c_exception" when the
    compiled call (function, or the one watched inside it) itself raised,
    "c_return" when it ran to its end."""
    watched = watched or function
    ends = []

    def profile(frame, event, arg):
        if event in ("c_return", "c_exception") and arg is watched:
            ends.append(event)

    timer = threading.Timer(INTERRUPT_AFTER_S, _thread.interrupt_main)
    with pytest.raises(KeyboardInterrupt):
        sys.setprofile(profile)
        try:
            timer.start()
            function(*arguments, **keywords)
            timer.join()  # a call that ended first still takes its Ctrl-C here
        finally:
            sys.setprofile(None)
    return ends[0]


# Cells enough for about a second on the threads given, in a few hundred MB.
@pytest.mark.parametrize("threads, cells", [(1, 1_000_000), (3, 1_500_000)])
def test_exact_figures_of_millions_of_cells_stops_at_ctrl_c(threads, cells):
    Rs = np.linspace(1.0, 20.0, cells)
    assert how_the_call_ended(ivcurve.exact_figures, Rs=Rs, threads=threads) == "c_exception"


def test_fit_many_of_thousands_of_curves_stops_at_ctrl_c():
    V = np.linspace(-0.2, 0.85, 400)
    I = ivcurve.exact_current(V)["I"] + np.random.default_rng(1).normal(0, 1e-6, V.size)
    assert how_the_call_ended(ivcurve.fit_many, [(V, I)] * 10_000) == "c_exception"


def test_pvlibs_single_diode_of_millions_of_cells_stops_at_ctrl_c():
    from ivcurve import compat

    cells = 1_500_000
    columns = [np.full(cells, 5.0), np.full(cells, 1e-10), np.linspace(0.1, 0.5, cells), np.full(cells, 300.0),
               np.full(cells, 1.8)]
    ended = how_the_call_ended(compat.singlediode, *columns, watched=ivcurve._ivcurve._single_diode_figures)
    assert ended == "c_exception"


def test_a_sweep_of_millions_of_samples_stops_at_ctrl_c():
    # 9.2 million samples, near the most a sweep may have: seconds of work.
    assert how_the_call_ended(ivcurve.sweep, V_step=1.2e-7) == "c_exception"
    assert len(ivcurve.sweep()["V"]) == 1100


def test_the_module_works_as_before_after_an_interrupt():
    how_the_call_ended(ivcurve.exact_figures, Rs=np.linspace(1.0, 20.0, 1_000_000), threads=1)
    assert ivcurve.exact_figures(Rs=[5.0, 6.0])["error"].tolist() == ["", ""]
