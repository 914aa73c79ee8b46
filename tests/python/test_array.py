"""Modules, strings and arrays from Python: the figures against the 30-digit
references and against ivcurve-cli on the same table, a study on threads as
one by one, the curve both ways, and bad tables named by row and column."""

import csv
import pathlib

import numpy as np
import pandas as pd
import pytest

import ivcurve
from conftest import CliRun

REFERENCES = pathlib.Path(__file__).parents[1] / "array" / "data" / "array_reference.csv"
CELL = dict(S=1, Jph=6.308288221689036, Rs=0.004267236774264931, Rsh=10.01226369025448, n=1, T=298.15,
            Jo=2.28618816125344e-11)
FIGURES = ["Isc", "Voc", "Pmax", "Vmp", "Imp", "FF"]


def shaded_module(jph=1.5770720194929704, rsh=CELL["Rsh"]):
    """PVMismatch's module layout: substrings of 24, 48 and 24 cells; cell 0 shaded."""
    cells = ivcurve.array_cells(substrings=3, cells_per_substring=32, **dict(CELL, Rsh=rsh))
    cells["substring"] = np.repeat([0, 1, 2], [24, 48, 24])
    cells = cells.drop(columns="cell")
    cells.loc[0, "Jph"] = jph
    return cells


def reference(case):
    with open(REFERENCES, newline="") as file:
        return next(row for row in csv.DictReader(file) if row["case"] == case)


def test_a_shaded_module_matches_the_high_precision_reference():
    expected = reference("module_one_cell")
    got = ivcurve.array_figures(shaded_module())
    for name in ["Isc", "Voc", "Pmax", "Vmp", "Imp"]:
        assert got[name] == pytest.approx(float(expected[name]), rel=1e-10), name
    assert got["cells"]["dissipated"][0] == pytest.approx(float(expected["hot_power"]), rel=1e-10)
    assert got["substrings"]["bypassed"].tolist() == [True, False, False]
    assert got["substrings"]["V"][0] == -0.5
    assert got["cells"]["dissipated"].idxmax() == 0


def test_the_module_and_the_tool_give_the_same_figures(tmp_path):
    cells = shaded_module(jph=1.2, rsh=1000)
    table = tmp_path / "module.csv"
    cells.to_csv(table, index=False, float_format="%.17g")
    tool = CliRun([f"--array={table}"]).named_values()
    got = ivcurve.array_figures(cells)
    for name in FIGURES:
        assert float(tool[name]) == got[name], name
    assert len(got["maxima"]) == 2
    assert got["maxima"]["P"].max() == got["Pmax"]


def test_a_study_on_threads_gives_each_table_its_own_figures_bit_for_bit():
    study = [shaded_module(jph=jph) for jph in np.linspace(0.5, 6.3, 12)]
    together = ivcurve.array_figures(study, threads=4)
    for cells, figures in zip(study, together):
        alone = ivcurve.array_figures(cells)
        assert [figures[n] for n in FIGURES] == [alone[n] for n in FIGURES]
        assert figures["maxima"].equals(alone["maxima"])


def test_the_curve_at_voltages_and_at_currents():
    cells = shaded_module()
    by_voltage = ivcurve.array_curve(cells, V=[0.0, 20.0, 40.0, 60.0])
    back = ivcurve.array_curve(cells, I=by_voltage["I"])
    np.testing.assert_allclose(back["V"][1:], by_voltage["V"][1:], rtol=1e-9)
    whole = ivcurve.array_curve(cells)
    figures = ivcurve.array_figures(cells)
    assert len(whole["V"]) == 201
    assert whole["V"][-1] == figures["Voc"]
    assert abs(whole["I"][-1]) < 1e-12
    assert -whole["I"][0] == figures["Isc"]


def test_a_shockley_bypass_conducts_above_the_clamp():
    cells = shaded_module(jph=1.2, rsh=1000)
    diode = ivcurve.array_figures(cells, bypass={"I0": 1e-9, "n": 1.1})
    clamp = ivcurve.array_figures(cells)
    assert diode["substrings"]["bypassed"][0]
    assert -1 < diode["substrings"]["V"][0] < -0.3
    assert diode["Pmax"] != clamp["Pmax"]


@pytest.mark.parametrize("change, error, message", [
    (lambda c: c.assign(substring=c["substring"].replace(1, 5)), ivcurve.ArrayTableError,
     "row 72, column 'substring': string 0, module 0 has no substring 1 before this cell's 2."),
    (lambda c: c.assign(cell=0), ivcurve.ArrayTableError,
     "row 1, column 'cell': the cell is given twice, also in row 0."),
    (lambda c: c.assign(module=-1), ivcurve.ArrayTableError,
     "row 0, column 'module': -1 is not a whole number from 0 to 999999."),
    (lambda c: c.assign(Rs="ten"), ivcurve.ArrayTableError, "column 'Rs' holds values that are not numbers."),
    (lambda c: c.drop(columns="string"), ivcurve.ArrayTableError, "the table has no column 'string'"),
    (lambda c: c.iloc[:0], ivcurve.ArrayTableError, "the array table has no cell."),
])
def test_bad_tables_name_the_row_and_column(change, error, message):
    with pytest.raises(error) as raised:
        ivcurve.array_figures(change(shaded_module()))
    assert str(raised.value) == message


@pytest.mark.parametrize("call, error, message", [
    (lambda: ivcurve.array_cells(strings=-1), ivcurve.ArrayTableError,
     "strings must be a whole number from 1 to 10000000, not -1."),
    (lambda: ivcurve.array_cells(Jx=1), TypeError, "array_cells() got an unexpected keyword argument 'Jx'"),
    (lambda: ivcurve.array_cells(1.5), TypeError, "strings must be a whole number, not float"),
    (lambda: ivcurve.array_cells(cells_per_substring=True), TypeError,
     "cells_per_substring must be a whole number, not bool"),
    (lambda: ivcurve.array_cells(modules=10**30), ValueError,
     "modules is 1000000000000000000000000000000, beyond the count of any array's parts"),
    (lambda: ivcurve.array_cells(Rs=None), TypeError, "Rs must be a number or a field text, not NoneType"),
    (lambda: ivcurve.array_cells(Rs="1,5"), ivcurve.ConvertError, "'1,5' is not a number."),
    (lambda: ivcurve.array_figures(shaded_module(), bypass=0.3), ivcurve.InvalidParameterError,
     "parameter outside the exact solution's domain (bypass = 0.3)"),
    (lambda: ivcurve.array_figures(shaded_module(), bypass={"I0": 1e-9}), ValueError,
     "a bypass diode needs I0 (A) and n"),
    (lambda: ivcurve.array_curve(shaded_module(), V=[1], I=[1]), ValueError, "array_curve takes V or I, not both"),
])
def test_bad_arguments_say_what_is_wrong(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value) == message


def test_array_cells_takes_numpy_counts_and_the_fields_as_the_window_reads_them():
    cells = ivcurve.array_cells(np.int64(1), 1, 1, np.int32(2), Rs="5", Rsh="inf")
    assert cells["Rs"].tolist() == [5.0, 5.0] and cells["Rsh"].tolist() == [float("inf")] * 2
