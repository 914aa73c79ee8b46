"""The general cell from Python: the keywords of the further terms and of the
constants give the command line's figures bit for bit, and the figures of the
reference table to a unit in the last place."""

import csv
import math
import os

import pytest

import ivcurve
from conftest import same_bits

FIGURES = ["Isc", "Voc", "Pmax", "Vmp", "Imp", "FF", "Efficiency", "Roc", "Rsc", "Ix", "Ixx"]
TABLE = os.path.join(os.path.dirname(__file__), "..", "core", "data", "general_reference.csv")
FIELDS = ["S", "Jph", "Rs", "Rsh", "n", "T", "Jo", "Ns", "Jo2", "n2", "d2mutau", "Vbi", "abr", "Vbr", "mbr"]


def reference_rows(cell):
    with open(TABLE, newline="") as table:
        return [row for row in csv.DictReader(table) if row["cell"] == cell]


def within_one_ulp(value, reference):
    return abs(value - reference) <= math.ulp(reference)


@pytest.mark.parametrize("cell", ["two diodes and breakdown", "CdTe-like module", "mismatch-tool cell"])
def test_the_figures_and_the_curve_lie_within_one_ulp_of_the_table(cell):
    rows = reference_rows(cell)
    assert rows
    keywords = {name: float(rows[0][name]) for name in FIELDS}
    keywords["constants"] = rows[0]["constants"]
    figures = ivcurve.exact_figures(**keywords)
    assert figures["error"] == ""
    for row in rows:
        reference = float(row["value"])
        if row["quantity"] == "current":
            value = ivcurve.exact_current(float(row["argument"]), **keywords)["I"]
        elif row["quantity"] == "voltage":
            value = ivcurve.exact_voltage(float(row["argument"]), **keywords)["V"]
        else:
            value = figures[row["quantity"]]
        assert within_one_ulp(value, reference), (row["quantity"], row["argument"], value, reference)


@pytest.mark.parametrize("keywords, options", [
    ({"Jo2": 1e-8, "abr": 0.1}, ["--Jo2=1e-8", "--abr=0.1"]),
    ({"d2mutau": "0.2", "Vbi": "1.3"}, ["--d2mutau=0.2", "--Vbi=1.3"]),
    ({"constants": "codata"}, ["--constants=codata"]),
])
def test_the_keywords_give_the_command_lines_figures(run_cli, keywords, options):
    expected = run_cli("--method=exact", *options).named_values()
    figures = ivcurve.exact_figures(**keywords)
    for name in FIGURES:
        assert same_bits(figures[name], float(expected[name])), name


def test_the_codata_constants_change_the_thermal_voltage_and_the_tools_are_the_default():
    assert ivcurve.exact_figures(constants="tool")["Voc"] == ivcurve.exact_figures()["Voc"]
    assert ivcurve.exact_figures(constants="codata")["Voc"] != ivcurve.exact_figures()["Voc"]


@pytest.mark.parametrize("constants, error_class, mistake", [
    ("si", ValueError, "constants must be 'tool' or 'codata', not 'si'"),
    (1, TypeError, "constants must be a text, 'tool' or 'codata', not int"),
])
def test_unknown_constants_are_named(constants, error_class, mistake):
    with pytest.raises(error_class, match=mistake):
        ivcurve.exact_figures(constants=constants)


def test_a_field_outside_its_domain_is_named_in_the_elements_error():
    figures = ivcurve.exact_figures(Vbr=[-5.5, 1.0], abr=0.1)
    assert list(figures["error"]) == ["", "parameter outside the exact solution's domain (Vbr = 1)"]
    assert math.isnan(figures["Voc"][1])


def test_the_sweep_refuses_a_further_term_by_name():
    with pytest.raises(ivcurve.Error, match="Jo2: the sweep models the single-diode cell"):
        ivcurve.sweep(Jo2=1e-8)
