"""ivcurve.sweep: the window's run, checked against ivcurve-cli, which takes the
same road."""

from concurrent.futures import ThreadPoolExecutor
import threading
import re
import warnings

import numpy as np
import pytest

import ivcurve
from conftest import cli_options, same_bits

# Field texts as the window takes them, the rest the window's defaults.
CELLS = [
    {},
    {"Rs": "5"},
    {"Rsh": "1e3", "n": "1.2"},
    {"Jph": "35e-3", "T": "330", "Jo": "1e-10", "S": "1.5"},
    {"Rs": "0"},
    {"Rs": "1e4"},  # an exponential overflows; the run goes on
]


@pytest.mark.parametrize("cell", CELLS, ids=str)
def test_samples_and_figures_are_the_command_lines_bit_for_bit(cell, run_cli):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ivcurve.OverflowWarning)
        run = ivcurve.sweep(**cell)
    V, I = run_cli("--samples", *cli_options(cell)).samples()
    assert len(V) == 1100
    assert same_bits(run["V"], V)
    assert same_bits(run["I"], I)
    texts = run_cli(*cli_options(cell)).named_values()
    assert run["texts"] == texts
    for name, text in texts.items():
        assert float(text) == pytest.approx(run[name], rel=1e-14)


def test_numbers_and_field_texts_give_the_same_run():
    from_texts = ivcurve.sweep(Rs="5", Jo="10e-13", T=" 300 ")
    from_numbers = ivcurve.sweep(Rs=5.0, Jo=np.float64(1e-12), T=300)
    assert same_bits(from_texts["I"], from_numbers["I"])
    assert from_texts["texts"] == from_numbers["texts"]


# A cell and the class its run fails with. Each message is the one the
# command-line tool prints, as the window's error box shows it.
FAILURES = [
    ({"S": "x"}, ivcurve.ConvertError, ValueError),
    ({"S": "x", "Jph": "y"}, ivcurve.ConvertError, ValueError),  # the first field read
    ({"Jph": "1e500"}, ivcurve.OverflowError, OverflowError),
    ({"Rsh": "0"}, ivcurve.ZeroDivideError, ZeroDivisionError),
    ({"Rsh": "1e-320"}, ivcurve.OverflowError, OverflowError),
    ({"Rs": "0", "n": "0.1"}, ivcurve.SearchDivergedError, RuntimeError),
]


@pytest.mark.parametrize("cell, error_class, builtin_kin", FAILURES, ids=str)
def test_a_failed_run_raises_its_class_with_the_windows_message(cell, error_class, builtin_kin,
                                                               run_cli):
    with pytest.raises(error_class) as raised:
        ivcurve.sweep(**cell)
    assert isinstance(raised.value, ivcurve.Error)
    assert isinstance(raised.value, builtin_kin)
    assert str(raised.value) == run_cli(*cli_options(cell)).error


@pytest.mark.parametrize("locale, message", [
    ({"LANG": "ja_JP.UTF-8"}, "0 による浮動小数点数除算."),
    ({"LC_MESSAGES": "ja_JP.UTF-8", "LANG": "C"}, "0 による浮動小数点数除算."),
    ({"LC_ALL": "C", "LANG": "ja_JP.UTF-8"}, "floating-point division by zero."),
    ({"LANG": "C"}, "floating-point division by zero."),
], ids=str)
def test_the_message_follows_the_locale_when_the_error_is_raised(locale, message, monkeypatch):
    for name in ("LC_ALL", "LC_MESSAGES", "LANG"):
        monkeypatch.delenv(name, raising=False)
    for name, value in locale.items():
        monkeypatch.setenv(name, value)
    with pytest.raises(ivcurve.ZeroDivideError, match=f"^{re.escape(message)}$"):
        ivcurve.sweep(Rsh="0")


def test_a_failed_run_keeps_the_samples_found_before_it(run_cli):
    cell = {"Rs": "0", "n": "0.1"}
    with pytest.raises(ivcurve.SearchDivergedError) as raised:
        ivcurve.sweep(**cell)
    V, I = run_cli("--samples", *cli_options(cell)).samples()
    assert 0 < len(V) < 1100
    assert same_bits(raised.value.V, V)
    assert same_bits(raised.value.I, I)


def test_the_error_classes_form_one_tree():
    assert issubclass(ivcurve.MathError, ivcurve.Error)
    for math_error in (ivcurve.InvalidOpError, ivcurve.ZeroDivideError, ivcurve.OverflowError):
        assert issubclass(math_error, ivcurve.MathError)
        assert issubclass(math_error, ArithmeticError)
    for error in (ivcurve.ConvertError, ivcurve.SearchDivergedError,
                  ivcurve.InvalidParameterError, ivcurve.NoOpenCircuitError):
        assert issubclass(error, ivcurve.Error)
        assert not issubclass(error, ivcurve.MathError)


def test_an_overflowing_exponential_warns_once_and_the_run_goes_on():
    with pytest.warns(ivcurve.OverflowWarning) as caught:
        run = ivcurve.sweep(Rs=1e4)
    assert [str(w.message) for w in caught] == ["exp: OVERFLOW error"]
    assert run["texts"]["Pmax"] == "1.99241579501456E-5"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ivcurve.sweep()


def test_a_parameter_that_is_neither_number_nor_text_is_named():
    with pytest.raises(TypeError, match="Rsh must be a number or a field text, not list"):
        ivcurve.sweep(Rsh=[1, 2])


def test_runs_on_several_python_threads_match_the_runs_one_after_another():
    cells = [{"Rs": 1e4}, {}, {"Rsh": 0}, {"n": 2}] * 3

    def run(cell):
        try:
            return ivcurve.sweep(**cell)["I"].tobytes()
        except ivcurve.Error as error:
            return str(error)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ivcurve.OverflowWarning)
        one_after_another = [run(cell) for cell in cells]
        with ThreadPoolExecutor(max_workers=4) as pool:
            assert list(pool.map(run, cells)) == one_after_another


def test_runs_on_two_threads_at_once_each_warn_of_their_own_overflows_only():
    # Each thread captures its own runs' reports: the run that overflows warns
    # every time, the one beside it at the same moment never.
    rounds = 20
    start = threading.Barrier(2)

    def warned(cell):
        outcomes = []
        for _ in range(rounds):
            start.wait()
            try:
                ivcurve.sweep(**cell)
                outcomes.append("")
            except ivcurve.OverflowWarning as warning:
                outcomes.append(str(warning))
        return outcomes

    with warnings.catch_warnings():
        warnings.simplefilter("error", ivcurve.OverflowWarning)
        with ThreadPoolExecutor(max_workers=2) as pool:
            overflowing, quiet = pool.map(warned, [{"Rs": 1e4}, {"Rs": 5}])
    assert overflowing == ["exp: OVERFLOW error"] * rounds
    assert quiet == [""] * rounds
