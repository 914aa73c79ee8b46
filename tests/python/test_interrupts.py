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


def how_the_call_ended(function, *arguments, **keywords):
    """Ctrl-C INTERRUPT_AFTER_S into function(...): "c_exception" when the
    call itself raised, "c_return" when it ran to its end."""
    ends = []

    def profile(frame, event, arg):
        if event in ("c_return", "c_exception") and arg is function:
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


def test_exact_figures_of_millions_of_cells_stops_at_ctrl_c():
    Rs = np.linspace(1.0, 20.0, 5_000_000)
    assert how_the_call_ended(ivcurve.exact_figures, Rs=Rs) == "c_exception"


def test_exact_figures_on_one_thread_stops_at_ctrl_c_too():
    Rs = np.linspace(1.0, 20.0, 2_000_000)
    assert how_the_call_ended(ivcurve.exact_figures, Rs=Rs, threads=1) == "c_exception"


def test_fit_many_of_thousands_of_curves_stops_at_ctrl_c():
    V = np.linspace(-0.2, 0.85, 400)
    I = ivcurve.exact_current(V)["I"] + np.random.default_rng(1).normal(0, 1e-6, V.size)
    assert how_the_call_ended(ivcurve.fit_many, [(V, I)] * 100_000) == "c_exception"


def test_the_module_works_as_before_after_an_interrupt():
    how_the_call_ended(ivcurve.exact_figures, Rs=np.linspace(1.0, 20.0, 5_000_000))
    assert ivcurve.exact_figures(Rs=[5.0, 6.0])["error"].tolist() == ["", ""]
