"""ivcurve.fit_many: many curves fitted at once, each as fit() fits it alone,
from a list of (V, I) pairs or a DataFrame of points tagged by curve."""

import warnings

import numpy as np
import pandas as pd
import pytest

import ivcurve

FITTED = ["Jph", "Rs", "Rsh", "n", "Jo"]
MEASURED = ["Isc", "Voc", "Pmax", "Vmp", "Imp", "FF", "Jsc"]
VOLTAGES = np.linspace(-0.2, 0.9, 100)


def drawn(**cell):
    return ivcurve.exact_current(VOLTAGES, **cell)["I"]


def noisy(seed, **cell):
    return drawn(**cell) + np.random.default_rng(seed).normal(0, 1e-6, VOLTAGES.size)


# Curves of different cells: noise-free, noisy, and a noisy one without shunt
# whose Rsh the data cannot tell.
CURVES = {
    "default": (VOLTAGES, drawn()),
    "steep": (VOLTAGES, drawn(Rs=2.0, Rsh=1e3, n=1.3)),
    "noisy": (VOLTAGES, noisy(3, Rs=5.0, Jph=20e-3)),
    "no shunt": (VOLTAGES, noisy(18, Rsh=1e12)),
    "gaas": (np.linspace(0, 1.2, 60), ivcurve.exact_current(np.linspace(0, 1.2, 60), Jph=25e-3, Jo=1e-19, n=1,
                                                            Rs=1)["I"]),
}


def row_of_fit(V, I, **given):
    """fit()'s result as the columns of fit_many's row: the figures, or the
    error it raises and no figures."""
    try:
        fit = ivcurve.fit(V, I, **given)
    except ivcurve.FitError as error:
        return {"error": str(error), "notes": "", "stop": "", "Jph": np.nan, "RMSE": np.nan, "Rs_ci95_low": np.nan}
    row = dict(fit["cell"], RMSE=fit["RMSE"], model=fit["model"], stop=fit["stop"], error="")
    for name in FITTED:
        row[name + "_ci95_low"], row[name + "_ci95_high"] = fit["ci95"][name]
    row["notes"] = "; ".join(f"{name}: {note}" for name, note in fit["notes"].items())
    return row


def assert_same_row(table, at, expected):
    for column, value in expected.items():
        got = table[column][at]
        if isinstance(value, str):
            assert got == value, column
        else:
            np.testing.assert_array_equal(got, value, err_msg=column)


@pytest.mark.parametrize("given", [{}, {"S": 1.5, "T": 330.0}, {"hold": {"n": 1.5, "Rsh": float("inf")}},
                                   {"Ns": 2, "convention": "generated"}], ids=str)
def test_a_list_gives_each_curve_as_fit_gives_it_alone_on_any_number_of_threads(given):
    pairs = list(CURVES.values())
    if given.get("convention") == "generated":
        pairs = [(V, -I) for V, I in pairs]
    table = ivcurve.fit_many(pairs, **given, threads=2)
    assert list(table) == ["S", "Jph", "Rs", "Rsh", "n", "T", "Jo", "Ns", "RMSE"] + [
        name + end for name in FITTED for end in ("_ci95_low", "_ci95_high")] + ["notes", "model", "stop"] + [
        "measured_" + name for name in MEASURED] + ["convention", "error"]
    for at, (V, I) in enumerate(pairs):
        assert_same_row(table, at, row_of_fit(V, I, **given))
    one = ivcurve.fit_many(pairs, **given, threads=1)
    for column in table:
        np.testing.assert_array_equal(one[column], table[column], err_msg=column)


def test_a_dataframe_of_shuffled_points_gives_one_row_per_curve_indexed_by_its_name():
    points = pd.concat([pd.DataFrame({"cell": name, "V": V, "I": I}) for name, (V, I) in CURVES.items()])
    shuffled = points.sample(frac=1, random_state=np.random.default_rng(5).integers(1 << 31))
    table = ivcurve.fit_many(shuffled, by="cell")
    assert isinstance(table, pd.DataFrame)
    assert table.index.name == "cell"
    assert list(table.index) == list(dict.fromkeys(shuffled["cell"]))
    alone = ivcurve.fit_many(list(CURVES.values()))
    for at, name in enumerate(CURVES):
        assert_same_row(table.loc[[name]].to_dict("list"), 0, {column: values[at] for column, values in alone.items()})
    assert table.loc["no shunt", "notes"].startswith("Rsh: ")


# Curves fit() refuses, each between two good ones: the message fit() raises
# lands in the curve's row.
BAD_CURVES = {
    "four voltages": (VOLTAGES[:4], drawn()[:4]),
    "lengths": (VOLTAGES, drawn()[:50]),
    "a NaN": (VOLTAGES, np.where(VOLTAGES == VOLTAGES[5], np.nan, drawn())),
    "wrong sign": (VOLTAGES, -drawn()),
    "a table": (np.ones((2, 50)), np.ones((2, 50))),
}


@pytest.mark.parametrize("bad", BAD_CURVES, ids=str)
def test_a_bad_curve_gets_the_error_fit_raises_in_its_row_and_the_others_fit(bad):
    V, I = BAD_CURVES[bad]
    with pytest.raises(ValueError) as raised:  # FitError is a ValueError too
        ivcurve.fit(V, I, convention="forward")
    good = CURVES["steep"]
    table = ivcurve.fit_many([good, (V, I), good], convention="forward")
    assert list(table["error"]) == ["", str(raised.value), ""]
    for column, values in table.items():
        if column not in ("notes", "model", "stop", "error", "convention") and not column.startswith("measured_"):
            assert np.isnan(values[1]), column
    assert_same_row(table, 2, row_of_fit(*good, convention="forward"))


def test_what_is_not_a_pair_of_arrays_is_a_bad_curve_too():
    table = ivcurve.fit_many(["curve", (VOLTAGES,), (VOLTAGES, ["a"] * VOLTAGES.size), CURVES["default"]])
    assert list(table["error"][:2]) == ["a curve is a (V, I) pair of arrays"] * 2
    assert "could not convert string to float" in table["error"][2]
    assert table["error"][3] == ""


# Mistakes of the call itself, which concern every curve: raised at once.
MISTAKES = {
    "no by column": ({"by": "cell"}, ValueError, "the DataFrame has no 'cell'"),
    "unknown convention": ({"convention": "up"}, ValueError,
                           'fit_many: convention must be "auto", "forward" or "generated", not "up"'),
    "negative threads": ({"threads": -1}, ValueError, "threads must be 0 (one per core) or a count, not -1"),
    "unknown hold": ({"hold": {"Rp": 1}}, ValueError, 'hold takes Jph, Rs, Rsh, n, Jo, n2 and Jo2, not "Rp"'),
    "bad area text": ({"S": "1,5"}, ivcurve.ConvertError, ""),
    "a column not used": ({"frame": {"other": 7}}, ValueError,
                          "fit_many uses the DataFrame's columns V, I, 'curve', S, T and Ns; it has 'other' besides, "
                          "which it would ignore: drop it or name it by="),
    "a keyword and a column": ({"S": 1.0, "frame": {"S": 2.0}}, ValueError,
                               "fit_many is given S twice: as a keyword and as a column of the DataFrame"),
    "rows without a curve": ({"frame": {"curve": [1.0] * 50 + [np.nan] * 3 + [2.0] * 47}}, ValueError,
                             "fit_many: 3 rows have no 'curve' value (NaN or None), the first at index 50; give each "
                             "row its curve or drop those rows"),
    "rows without a curve name": ({"frame": {"curve": ["a"] * 99 + [None]}}, ValueError,
                                  "fit_many: 1 row has no 'curve' value (NaN or None), the first at index 99"),
}


@pytest.mark.parametrize("mistake", MISTAKES, ids=str)
def test_a_mistake_of_the_call_raises(mistake):
    given, error, message = dict(MISTAKES[mistake][0]), MISTAKES[mistake][1], MISTAKES[mistake][2]
    frame = pd.DataFrame({"curve": 1, "V": VOLTAGES, "I": drawn(), **given.pop("frame", {})})
    with pytest.raises(error) as raised:
        ivcurve.fit_many(frame, **given)
    assert message in str(raised.value)


def warnings_of(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    return result, [str(w.message) for w in caught]


def test_the_warnings_every_curve_shares_are_issued_once_each_as_fit_issues_them():
    _, alone = warnings_of(lambda: ivcurve.fit(*CURVES["default"], T=27))
    table, many = warnings_of(lambda: ivcurve.fit_many([CURVES["default"]] * 3, T=27))
    assert "T = 27 K: the temperature is in kelvin (300 K is 27 degrees Celsius)" in alone
    assert many == alone
    assert list(table["error"]) == [""] * 3


def test_columns_s_t_and_ns_give_each_curve_its_own_cell():
    """Two curves of one cell drawn at two areas, temperatures and module
    sizes: each fitted with its own row's S, T and Ns gives back its cell."""
    cells = {"small": {"S": 0.25, "T": 290.0, "Ns": 1}, "module": {"S": 1.0, "T": 320.0, "Ns": 4}}
    frame = pd.concat([pd.DataFrame({"curve": name, "V": VOLTAGES * cell["Ns"],
                                     "I": ivcurve.exact_current(VOLTAGES * cell["Ns"], **cell)["I"], **cell})
                       for name, cell in cells.items()])
    table = ivcurve.fit_many(frame)
    for name, cell in cells.items():
        assert table.loc[name, "error"] == ""
        for key, value in cell.items():
            assert table.loc[name, key] == value, (name, key)
        assert table.loc[name, "Jph"] == pytest.approx(10e-3, rel=1e-6)
    frame.loc[frame.index[3], "S"] = 0.3
    assert ivcurve.fit_many(frame).loc["small", "error"] == "its S column holds 2 values; a curve has one S"


@pytest.mark.parametrize("hold", [{}, {"n2": 2}], ids=str)
def test_two_diodes_give_each_curve_as_fit_gives_it_alone_with_the_second_diodes_columns(hold):
    pairs = [CURVES["default"], CURVES["noisy"], (VOLTAGES[:3], drawn()[:3])]
    table = ivcurve.fit_many(pairs, diodes=2, hold=hold, threads=2)
    two = FITTED + ["n2", "Jo2"]
    assert list(table) == ["S", "Jph", "Rs", "Rsh", "n", "T", "Jo", "Ns", "Jo2", "n2", "RMSE"] + [
        name + end for name in two for end in ("_ci95_low", "_ci95_high")] + ["notes", "model", "stop"] + [
        "measured_" + name for name in MEASURED] + ["convention", "error"]
    for at, (V, I) in enumerate(pairs):
        expected = row_of_fit(V, I, diodes=2, hold=hold)
        if not expected["error"]:
            for name in ("n2", "Jo2"):
                expected[name + "_ci95_low"], expected[name + "_ci95_high"] = ivcurve.fit(
                    V, I, diodes=2, hold=hold)["ci95"][name]
        assert_same_row(table, at, expected)
    assert list(table["model"][:2]) == ["two-diode", "two-diode"]
    assert table["error"][2] != ""
