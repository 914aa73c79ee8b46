"""The arguments every function over cells shares: the fields as keywords with
the window's defaults, and each value read the one way, a number as a number and
a text as the window reads its field."""

import inspect

import numpy as np
import pytest

import ivcurve
from conftest import same_bits

FIELDS = ["S", "Jph", "Rs", "Rsh", "n", "T", "Jo", "Ns", "Jo2", "n2", "d2mutau", "Vbi", "abr", "Vbr", "mbr"]
# Each function's own keywords after the fields, in their order.
OWN = {
    "sweep": ["V_start", "V_stop", "V_step", "irradiance"],
    "exact_figures": ["irradiance", "constants", "threads"],
    "exact_current": ["convention", "constants", "threads"],
}

# Each function called with one field's argument, the rest its defaults.
CALLS = {
    "sweep": lambda **cell: ivcurve.sweep(**cell)["Pmax"],
    "exact_figures": lambda **cell: ivcurve.exact_figures(**cell)["Pmax"],
    "exact_current": lambda **cell: ivcurve.exact_current(0.5, **cell)["I"],
}


def outcome(call, **cell):
    try:
        return call(**cell)
    except ivcurve.Error as error:
        return type(error), str(error)


# Texts that are numbers to the window, and the number each one is.
TEXTS_AND_NUMBERS = [
    ("Rs", " 5 ", 5.0),
    ("Jph", "10e-3", 10e-3),
    ("Rsh", "1E3", 1e3),
    ("Jo", "1e-400", 0.0),
    ("n", "+1.", 1.0),
]


@pytest.mark.parametrize("function", CALLS)
@pytest.mark.parametrize("name, text, number", TEXTS_AND_NUMBERS)
def test_a_text_is_read_as_the_window_reads_it_by_every_function(function, name, text, number):
    from_text, from_number = (outcome(CALLS[function], **{name: value}) for value in (text, number))
    if isinstance(from_number, tuple):  # the same error
        assert from_text == from_number
    else:
        assert same_bits(from_text, from_number)


# Texts the window refuses ("inf" is no shunt for Rsh alone, as on the command line).
REFUSED_TEXTS = ["nan", "1,5", "abc", "", "1e500", "0x10"]


@pytest.mark.parametrize("text", REFUSED_TEXTS)
def test_every_function_refuses_a_text_with_the_windows_error(text, run_cli):
    refused = {function: outcome(call, Rsh=text) for function, call in CALLS.items()}
    error_class, message = refused["sweep"]
    assert message == run_cli(f"--Rsh={text}").error
    assert issubclass(error_class, ValueError) or issubclass(error_class, ArithmeticError)
    assert set(refused.values()) == {(error_class, message)}


def test_numbers_pass_as_numbers_infinity_too():
    no_shunt = ivcurve.exact_figures(Rsh=float("inf"))
    assert no_shunt["error"] == "" and no_shunt["Rsc"] > 1e6
    assert same_bits(ivcurve.exact_figures(Rsh=np.array([np.inf]))["Rsc"], [no_shunt["Rsc"]])
    assert same_bits(ivcurve.exact_figures(Rsh="inf")["Rsc"], no_shunt["Rsc"])
    with pytest.raises(ivcurve.ConvertError, match="'inf'"):
        ivcurve.exact_figures(Rs="inf")


def test_arrays_of_texts_are_read_element_by_element():
    texts = ivcurve.exact_figures(Rs=np.array(["5", " 10 ", "0"]), Jph=["10e-3", "20e-3", "."])
    numbers = ivcurve.exact_figures(Rs=[5.0, 10.0, 0.0], Jph=[10e-3, 20e-3, 0.0])
    assert same_bits(texts["Voc"], numbers["Voc"])
    assert list(texts["error"]) == list(numbers["error"])
    with pytest.raises(ivcurve.ConvertError, match="'1,5'"):
        ivcurve.exact_current([0.1, 0.2], Rs=["1", "1,5"])
    with pytest.raises(TypeError, match="Rs must be a number or a field text, not NoneType"):
        ivcurve.exact_current([0.1, 0.2], Rs=[1.0, None])


@pytest.mark.parametrize("function, leading", [(ivcurve.sweep, []),
                                               (ivcurve.exact_figures, []),
                                               (ivcurve.exact_current, ["V"])], ids=str)
def test_the_signature_names_the_fields_with_their_defaults(function, leading):
    parameters = inspect.signature(function).parameters
    assert list(parameters) == leading + FIELDS + OWN[function.__name__]
    defaults = {name: parameters[name].default for name in FIELDS}
    voltage = [0.5] if leading else []
    given, default = function(*voltage, **defaults), function(*voltage)
    assert given.keys() == default.keys()
    for name, values in default.items():
        assert same_bits(given[name], values) if name not in ("texts", "error") else given[name] == values
    for name in FIELDS:
        assert f"  {name}: " in function.__doc__


@pytest.mark.parametrize("function", CALLS)
def test_an_unknown_keyword_is_named(function):
    with pytest.raises(TypeError, match=f"{function}\\(\\) got an unexpected keyword argument 'rs'"):
        CALLS[function](rs=5)


@pytest.mark.parametrize("threads, error_class, mistake", [
    (-1, ValueError, "threads must be 0 \\(as many as pay\\) or a count, not -1"),
    (2.5, TypeError, "threads must be an integer, not float"),
    ("2", TypeError, "threads must be an integer, not str"),
])
def test_a_thread_count_that_is_none_is_named(threads, error_class, mistake):
    with pytest.raises(error_class, match=mistake):
        ivcurve.exact_current([0.1, 0.2], threads=threads)


@pytest.mark.parametrize("call", [lambda: ivcurve.sweep(0.5), lambda: ivcurve.exact_figures(0.5),
                                  lambda: ivcurve.exact_current(0.5, 0.5)])
def test_a_parameter_given_by_position_is_told_to_be_a_keyword(call):
    with pytest.raises(TypeError, match="takes the cell's parameters as keywords \\(S=0.5, ...\\), "
                                        "not 1 more positional argument"):
        call()
