"""Values that are no numbers, refused with a TypeError that names the
argument, and every other mistake of a call in the module's own words."""

import numpy as np
import pandas as pd
import pytest

import ivcurve

VOLTAGES = np.linspace(-0.2, 0.85, 60)
CURRENTS = ivcurve.exact_current(VOLTAGES)["I"]

# A value that a cast to float would turn into a number without a word, and
# the end of the message naming it.
NO_NUMBERS = {
    "a date": (np.array(["2020-01-01", "2020-01-02"], dtype="M8[D]"), "must be numbers, not an array of datetime64[D]"),
    "a time span": (np.array([5, 6], dtype="m8[s]"), "must be numbers, not an array of timedelta64[s]"),
    "bools": (np.array([True, False]), "must be numbers, not an array of bool"),
    "complex numbers": (np.array([1 + 2j, 1.0]), "must be numbers, not an array of complex128"),
    "bytes": (np.array([b"5", b"6"]), "must be numbers, not an array of |S1"),
    "a masked array": (np.ma.masked_less(np.array([5.0, -1.0]), 0),
                       "is a masked array; give the values to use, such as .compressed() or .filled(value)"),
    "a bool": (True, "must be a number or a field text, not bool"),
    "a numpy bool": (np.bool_(True), "must be a number or a field text, not numpy.bool_"),
    "a numpy date": (np.datetime64("2020-01-01"), "must be a number or a field text, not numpy.datetime64"),
    "objects": (np.array([object(), object()]), "must be a number or a field text, not object"),
    "a bool among objects": (np.array([5, True], dtype=object), "must be a number or a field text, not bool"),
    "a date Series": (pd.Series(pd.to_datetime(["2020-01-01", "2020-01-02"])),
                      "must be numbers, not an array of datetime64[ns]"),
}

CELL_FUNCTIONS = {
    "exact_figures": lambda value: ivcurve.exact_figures(Rs=value),
    "exact_current": lambda value: ivcurve.exact_current(0.5, Rs=value),
}


@pytest.mark.parametrize("function", CELL_FUNCTIONS)
@pytest.mark.parametrize("kind", NO_NUMBERS)
def test_a_cell_parameter_that_is_no_number_is_refused_by_name(function, kind):
    value, message = NO_NUMBERS[kind]
    with pytest.raises(TypeError) as raised:
        CELL_FUNCTIONS[function](value)
    assert str(raised.value) == "Rs " + message


@pytest.mark.parametrize("kind", [k for k, (value, _) in NO_NUMBERS.items() if np.ndim(value) == 0])
def test_a_single_value_that_is_no_number_is_refused_by_sweep_by_name(kind):
    value, message = NO_NUMBERS[kind]
    with pytest.raises(TypeError) as raised:
        ivcurve.sweep(Rs=value)
    assert str(raised.value) == "Rs " + message


# Measured values: what fit() refuses for V or I. A single value is no curve.
MEASURED = {k: v for k, v in NO_NUMBERS.items() if np.ndim(v[0]) == 1}


@pytest.mark.parametrize("kind", MEASURED)
@pytest.mark.parametrize("argument", ["V", "I"])
def test_measured_values_that_are_no_numbers_are_refused_by_name(kind, argument):
    value, message = MEASURED[kind]
    points = {"V": VOLTAGES[: len(value)], "I": CURRENTS[: len(value)], argument: value}
    with pytest.raises(TypeError) as raised:
        ivcurve.fit(points["V"], points["I"])
    assert str(raised.value).startswith(argument + " ")
    assert str(raised.value).endswith(message) or str(raised.value).startswith(argument + " must be numbers: ")


@pytest.mark.parametrize("kind", ["a date", "bools", "a masked array"])
def test_fit_many_names_the_curve_that_is_no_numbers(kind):
    value, message = NO_NUMBERS[kind]
    good = (VOLTAGES, CURRENTS)
    with pytest.raises(TypeError) as raised:
        ivcurve.fit_many([good, (value, CURRENTS[: len(value)]), good])
    assert str(raised.value) == "curves[1]: V " + message


@pytest.mark.parametrize("kind", ["a date", "bools"])
def test_fit_many_names_the_curve_of_a_data_frame_that_is_no_numbers(kind):
    value, message = NO_NUMBERS[kind]
    frame = pd.DataFrame({"curve": [1, 1], "V": VOLTAGES[:2], "I": value})
    with pytest.raises(TypeError) as raised:
        ivcurve.fit_many(frame)
    assert str(raised.value).startswith("the curve 1: I ")


# Mistakes of a call to fit(), the class raised and its whole message.
FIT_MISTAKES = {
    "a held text that is no number": ({"hold": {"n": "abc"}}, ivcurve.ConvertError,
                                      "hold[\"n\"]: 'abc' is not a number."),
    "a held None": ({"hold": {"n": None}}, TypeError, 'hold["n"] must be a number or a field text, not NoneType'),
    "a held bool": ({"hold": {"Rs": True}}, TypeError, 'hold["Rs"] must be a number or a field text, not bool'),
    "hold as a list": ({"hold": [("n", 1.3)]}, TypeError,
                       'hold must be a dict of fitted parameters and their values, such as {"n": 1.3}, not list'),
    "hold by number": ({"hold": {1: 1.3}}, TypeError, "hold takes the names Jph, Rs, Rsh, n, Jo, n2 and Jo2, not int 1"),
    "convention as a number": ({"convention": 1}, TypeError,
                              'convention must be "auto", "forward" or "generated", not int'),
}


@pytest.mark.parametrize("mistake", FIT_MISTAKES, ids=str)
def test_a_mistake_of_a_fit_call_is_told_in_the_modules_words(mistake):
    given, error_class, message = FIT_MISTAKES[mistake]
    with pytest.raises(error_class) as raised:
        ivcurve.fit(VOLTAGES, CURRENTS, **given)
    assert str(raised.value) == message


# Mistakes of a call to module_cell(), each with its whole message.
MODULE_MISTAKES = {
    "a model that is no text": ({"model": 5}, "model must be one of desoto, cec, pvsyst, datasheet, datasheet-cec, not int"),
    "an irradiance text": ({"effective_irradiance": "x"}, "effective_irradiance must be a number, not str"),
    "no temperature": ({"temp_cell": None}, "temp_cell must be a number, not NoneType"),
    "a value text": ({"I_L_ref": "abc"}, "I_L_ref must be a number, not str"),
    "a value bool": ({"I_L_ref": True}, "I_L_ref must be a number, not bool"),
    "a value date": ({"R_s": np.datetime64("2020-01-01")}, "R_s must be a number, not numpy.datetime64"),
}


@pytest.mark.parametrize("mistake", MODULE_MISTAKES, ids=str)
def test_a_mistake_of_a_module_cell_call_is_told_in_the_modules_words(mistake):
    given, message = MODULE_MISTAKES[mistake]
    with pytest.raises(TypeError) as raised:
        ivcurve.module_cell(**{"model": "cec", **given})
    assert str(raised.value) == message


def test_held_texts_are_read_as_their_fields_read_them():
    fit = ivcurve.fit(VOLTAGES, CURRENTS, hold={"n": "1.5", "Rsh": "inf"})
    assert fit["cell"]["n"] == 1.5 and fit["cell"]["Rsh"] == float("inf")


FIT_MANY_MISTAKES = {
    "curves that are no list": ({"curves": 5}, "curves must be a list of (V, I) pairs or a DataFrame, not int"),
    "threads as a bool": ({"threads": True}, "threads must be an integer, not bool"),
    "by as a number": ({"by": 3}, "by must be the name of the column that tells the curves apart, not int"),
}


@pytest.mark.parametrize("mistake", FIT_MANY_MISTAKES, ids=str)
def test_a_mistake_of_a_fit_many_call_is_told_in_the_modules_words(mistake):
    given, message = FIT_MANY_MISTAKES[mistake]
    arguments = {"curves": [(VOLTAGES, CURRENTS)], **given}
    with pytest.raises(TypeError) as raised:
        ivcurve.fit_many(**arguments)
    assert str(raised.value) == message
