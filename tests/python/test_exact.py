"""ivcurve.exact_figures and ivcurve.exact_current: the exact curve over arrays
of cells, checked against ivcurve-cli --method=exact and against the module's
own one-cell calls."""

import numpy as np
import pandas as pd
import pytest

import ivcurve
from conftest import cli_options, same_bits

FIGURES = ["Isc", "Voc", "Pmax", "Vmp", "Imp", "FF", "Efficiency", "Roc", "Rsc", "Ix", "Ixx"]


def test_the_default_cell_has_the_command_lines_figures_and_curve(run_cli):
    figures = ivcurve.exact_figures()
    expected = run_cli("--method=exact").named_values()
    assert list(figures) == FIGURES + ["error"]
    assert figures["error"] == ""
    for name in FIGURES:
        assert isinstance(figures[name], np.float64)
        assert same_bits(figures[name], float(expected[name]))
    V, I = run_cli("--method=exact", "--samples").samples()
    currents = ivcurve.exact_current(V)
    assert same_bits(currents["I"], I)
    assert (currents["error"] == "").all()


def test_arguments_broadcast_and_each_element_is_its_own_cells():
    Rs = np.array([0.0, 5.0, 10.0])
    Rsh = np.array([[1e3], [5e4]])
    figures = ivcurve.exact_figures(Rs=Rs, Rsh=Rsh, T=310)
    for name in FIGURES:
        assert figures[name].shape == (2, 3)
    for row, shunt in enumerate(Rsh[:, 0]):
        for column, series in enumerate(Rs):
            alone = ivcurve.exact_figures(Rs=series, Rsh=shunt, T=310)
            for name in FIGURES:
                assert same_bits(figures[name][row, column], alone[name])


def test_currents_broadcast_over_voltages_and_cells():
    V = np.linspace(-0.2, 0.9, 5)
    Jph = np.array([[5e-3], [10e-3], [20e-3]])
    currents = ivcurve.exact_current(V, Jph=Jph)["I"]
    assert currents.shape == (3, 5)
    assert same_bits(currents[2, 3], ivcurve.exact_current(V[3], Jph=20e-3)["I"])


# Cells without figures among cells with them: each keeps its own answer.
MIXED = [
    ({"Rs": "5"}, ""),
    ({"Rs": "-1"}, "parameter outside the exact solution's domain (Rs = -1)"),
    ({"Jph": "-1e-3"}, "the cell's current is zero at no voltage."),
    ({"n": "0"}, "parameter outside the exact solution's domain (n = 0)"),
    ({"T": "350"}, ""),
]


def test_a_cell_without_figures_gets_nan_and_its_message_and_the_others_their_figures(run_cli):
    defaults = {"S": 0.5, "Jph": 10e-3, "Rs": 10.0, "Rsh": 50e3, "n": 1.5, "T": 300.0, "Jo": 1e-12}
    columns = {name: np.array([float(cell.get(name, value)) for cell, _ in MIXED])
               for name, value in defaults.items()}
    figures = ivcurve.exact_figures(**columns)
    for i, (cell, message) in enumerate(MIXED):
        run = run_cli("--method=exact", *cli_options(cell))
        assert figures["error"][i] == message == run.error
        for name in FIGURES:
            if message:
                assert np.isnan(figures[name][i])
            else:
                assert same_bits(figures[name][i], float(run.named_values()[name]))


def test_the_threads_share_the_cells_without_changing_any_answer():
    rng = np.random.default_rng(18)
    count = 3001  # blocks that do not divide evenly among the threads
    cells = {"Rs": rng.uniform(-1, 20, count), "Jph": rng.uniform(-1e-3, 40e-3, count),
             "n": rng.uniform(1, 2, count), "T": rng.uniform(250, 350, count)}
    alone = ivcurve.exact_figures(**cells, threads=1)
    shared = ivcurve.exact_figures(**cells, threads=3)
    assert 0 < (alone["error"] != "").sum() < count
    assert (alone["error"] == shared["error"]).all()
    for name in FIGURES:
        assert same_bits(alone[name], shared[name])


def test_series_give_a_dataframe_on_their_index():
    cells = pd.DataFrame({"Rs": [5.0, -1.0, 10.0], "Jph": [10e-3, 10e-3, 20e-3]},
                         index=pd.Index(["a", "b", "c"], name="cell"))
    table = ivcurve.exact_figures(**cells, T=320)
    assert isinstance(table, pd.DataFrame)
    assert table.index.equals(cells.index)
    assert list(table.columns) == FIGURES + ["error"]
    arrays = ivcurve.exact_figures(Rs=cells["Rs"].to_numpy(), Jph=cells["Jph"].to_numpy(), T=320)
    for name in FIGURES + ["error"]:
        assert np.array_equal(table[name].to_numpy(), arrays[name], equal_nan=name != "error")
    curve = ivcurve.exact_current(pd.Series([0.0, 0.5], index=[7, 9]))
    assert list(curve.columns) == ["I", "error"] and list(curve.index) == [7, 9]


# Arguments that give no table or no numbers, and the mistake each one names.
BAD_ARGUMENTS = [
    ({"S": [[1.0], [1.0, 2.0]]}, "S must be numbers"),
    ({"Rs": [1.0, 2.0], "Rsh": [1.0, 2.0, 3.0]}, "shape mismatch"),
    ({"Rs": pd.Series([1.0, 2.0]), "Rsh": pd.Series([1.0, 2.0], index=[5, 6])},
     "Rsh is a Series on another index"),
    ({"Rs": pd.Series([1.0, 2.0]), "Rsh": np.ones((3, 2))}, "not to the length of their Series"),
]


@pytest.mark.parametrize("arguments, mistake", BAD_ARGUMENTS, ids=str)
def test_arguments_that_make_no_cells_raise_value_error(arguments, mistake):
    with pytest.raises(ValueError, match=mistake):
        ivcurve.exact_figures(**arguments)


def test_a_curve_of_one_cell_gives_each_voltage_its_own_current_or_error():
    # The voltages of one cell are traced along the curve; an error ends a trace
    # at its voltage. Each element must still get what it gets alone, in a call
    # of its own.
    rng = np.random.default_rng(5)
    V = rng.uniform(-0.3, 1.0, 9000)  # more than one stretch of the trace per thread
    V[[0, 17, 18, 4500, 8999]] = [np.nan, np.inf, 60.0, -np.inf, np.nan]
    V[100:200] = np.sort(V[100:200])
    for cell in ({}, {"Rs": 0.0}, {"Rs": -1.0}, {"Jo": 0.0, "Rsh": np.inf}, {"Rsh": "1e3"}):
        traced = ivcurve.exact_current(V, **cell, threads=2)
        alone = [ivcurve.exact_current(float(voltage), **cell) for voltage in V]
        assert same_bits(traced["I"], np.array([one["I"] for one in alone]))
        assert (traced["error"] == np.array([one["error"] for one in alone])).all()
        assert (traced["error"] != "").sum() >= 4


# Curves of many cells in one call, laid out as callers lay them: each cell's
# points along a row (traced along that cell's curve), the cells along a row
# (each element its own cell), and rows of cells that repeat a neighbour's;
# the currents at voltages, and the voltages at currents (generated, as curve
# tracers count them, from reverse bias past open circuit).
CELL_ROWS = {"Jph": [8e-3, 8e-3, 12e-3, 10e-3, 10e-3], "Rs": [5.0, 5.0, 5.0, -1.0, 0.5],
             "Rsh": [1e3, 1e3, 1e3, 5e4, np.inf], "Jo": [1e-12, 1e-12, 1e-13, 1e-12, 0.0]}
CURVE_VOLTAGES = np.array([-0.2, 0.0, 0.3, np.nan, 0.5, 0.6, 0.7, -np.inf, 0.75, 0.8, 0.85, 0.89, 0.1])
CURVE_CURRENTS = np.array([6.1e-3, 6e-3, 5e-3, np.nan, 4e-3, 2e-3, 1e-3, 0.0, -1e-3, np.inf, 3e-3, -0.02])
LAYOUTS = {
    "points along rows": lambda points: (points, {k: np.array(v)[:, None] for k, v in CELL_ROWS.items()}),
    "cells along rows": lambda points: (points[:, None], {k: np.array(v) for k, v in CELL_ROWS.items()}),
    "one cell per element": lambda points: (np.resize(points, 5), {k: np.array(v) for k, v in CELL_ROWS.items()}),
}
QUANTITIES = {
    "current": (lambda x, **cell: ivcurve.exact_current(x, **cell), CURVE_VOLTAGES, "I"),
    "voltage": (lambda x, **cell: ivcurve.exact_voltage(x, convention="generated", **cell), CURVE_CURRENTS, "V"),
}


@pytest.mark.parametrize("quantity", QUANTITIES, ids=str)
@pytest.mark.parametrize("layout", LAYOUTS, ids=str)
def test_curves_of_many_cells_give_each_element_its_own_answer_or_error(layout, quantity):
    solve, points, name = QUANTITIES[quantity]
    x, cells = LAYOUTS[layout](points)
    curves = solve(x, **cells, threads=1)
    x, *columns = np.broadcast_arrays(x, *cells.values())
    assert curves[name].shape == x.shape
    for index in np.ndindex(x.shape):
        cell = {field: float(column[index]) for field, column in zip(cells, columns)}
        alone = solve(float(x[index]), **cell)
        assert same_bits(curves[name][index], alone[name]), (index, cell)
        assert curves["error"][index] == alone["error"]
    assert (curves["error"] != "").any() and (curves["error"] == "").any()


def test_exact_current_of_one_voltage_is_the_one_of_the_curve():
    V = np.linspace(-0.2, 0.9, 23)
    curve = ivcurve.exact_current(V, Rs=2.0)["I"]
    for i, voltage in enumerate(V):
        assert same_bits(ivcurve.exact_current(float(voltage), Rs=2.0)["I"], curve[i])
