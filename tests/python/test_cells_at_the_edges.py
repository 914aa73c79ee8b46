"""Cells at the tool's edges through the module: dark cells, no shunt, no
series resistance, modules, chosen voltage ranges, the voltage at a current
and the two current conventions, checked against ivcurve-cli."""

import math
import warnings

import numpy as np
import pytest

import ivcurve
from conftest import same_bits

MODULE = {"Ns": 72, "S": 156.25, "Jph": 38e-3, "Rs": 0.4, "Rsh": 400.0, "n": 1.2, "T": 298.15, "Jo": 1e-12}


@pytest.mark.parametrize("cell, options", [
    ({"Jph": 0.0}, ["--Jph=0"]),
    ({"Rsh": math.inf, "Rs": 0.0}, ["--Rsh=inf", "--Rs=0"]),
    ({"Jph": 25e-3, "Jo": 1e-19, "n": 1.0, "Rs": 1.0}, ["--Jph=25e-3", "--Jo=1e-19", "--n=1", "--Rs=1"]),
    ({**MODULE, "irradiance": 800.0},
     [f"--{name}={value!r}" for name, value in MODULE.items()] + ["--irradiance=800"]),
], ids=["dark", "ideal", "GaAs-like", "72-cell module"])
def test_exact_figures_are_the_command_lines(cell, options, run_cli):
    figures = ivcurve.exact_figures(**cell)
    assert figures["error"] == ""
    for name, text in run_cli("--method=exact", *options).named_values().items():
        if text == "undefined":
            assert np.isnan(figures[name]), name
        else:
            assert same_bits(figures[name], float(text)), name


def test_the_voltage_at_a_current_is_the_command_lines_and_meets_the_current(run_cli):
    expected = float(run_cli("--method=exact", "--current=-0.004").named_values()["V"])
    assert same_bits(ivcurve.exact_voltage(-0.004)["V"], expected)
    currents = np.array([-0.0049, -0.003, 0.0, 0.002])
    voltages = ivcurve.exact_voltage(currents)["V"]
    back = ivcurve.exact_current(voltages)["I"]
    # At open circuit the current of the rounded voltage is off by the slope
    # times half a unit of the voltage, about 3e-18 A.
    assert np.allclose(back, currents, rtol=1e-12, atol=1e-17)
    generated = ivcurve.exact_voltage(-currents, convention="generated")["V"]
    assert same_bits(generated, voltages)


def test_generated_currents_are_the_forward_ones_negated():
    V = np.linspace(-0.2, 0.9, 12)
    forward = ivcurve.exact_current(V, Rsh=math.inf)["I"]
    generated = ivcurve.exact_current(V, Rsh=math.inf, convention="generated")["I"]
    assert same_bits(generated, -forward)
    with pytest.raises(ValueError, match="convention"):
        ivcurve.exact_current(V, convention="backward")


def test_a_current_no_voltage_gives_is_an_element_error():
    result = ivcurve.exact_voltage(np.array([-0.004, -1.0]), Rsh=math.inf)
    assert result["error"][0] == "" and np.isnan(result["V"][1])
    assert result["error"][1] == "parameter outside the exact solution's domain (I = -1)"


def test_a_sweep_on_a_chosen_range_is_the_command_lines(run_cli):
    run = ivcurve.sweep(Jph=15e-3, V_stop=1.0)
    V, I = run_cli("--Jph=15e-3", "--V-stop=1.0", "--samples").samples()
    assert same_bits(run["V"], V) and same_bits(run["I"], I)
    assert run["texts"]["Voc"] == run_cli("--Jph=15e-3", "--V-stop=1.0").named_values()["Voc"]
    module = ivcurve.sweep(**{**MODULE, "Rsh": "inf"}, V_start=0, V_stop=56, V_step=0.05)
    assert module["V"].size == 1121
    assert 54.0 < module["Voc"] < 54.1


def test_a_sweep_that_misses_open_circuit_warns_and_leaves_its_figures_nan():
    with pytest.warns(RuntimeWarning, match="FF, Roc and Voc undefined"):
        run = ivcurve.sweep(Jph=15e-3)
    assert np.isnan(run["Voc"]) and run["texts"]["Voc"] == "undefined"
    assert run["V"].size == 1100
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        dark = ivcurve.exact_figures(Jph=0)
    assert dark["Voc"] == 0 and np.isnan(dark["FF"])


@pytest.mark.parametrize("range_", [
    {"V_start": 1.0, "V_stop": 0.0},
    {"V_step": 0.0},
    {"V_step": 1e-9},
])
def test_a_range_without_a_sweep_is_refused(range_):
    with pytest.raises(ivcurve.VoltageRangeError):
        ivcurve.sweep(**range_)


def test_a_module_fits_with_its_ideality_per_cell():
    cell = {"S": 156.25, "Jph": 38e-3, "Rs": 0.4, "Rsh": 400.0, "n": 1.2, "T": 298.15, "Jo": 1e-12}
    V = np.linspace(0, 54, 60)
    I = ivcurve.exact_current(V, Ns=72, **cell)["I"]
    fit = ivcurve.fit(V, I, S=cell["S"], T=cell["T"], Ns=72)
    assert fit["cell"]["Ns"] == 72 and fit["cell"]["T"] == cell["T"]
    for name in ("Jph", "Rs", "Rsh", "n", "Jo"):
        assert fit["cell"][name] == pytest.approx(cell[name], rel=1e-6), name
