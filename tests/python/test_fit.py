"""ivcurve.fit: the model fitted to a measured curve, from curves the module's
exact current draws."""

import numpy as np
import pytest

import ivcurve

FITTED = ["Jph", "Rs", "Rsh", "n", "Jo"]
DEFAULT_CELL = {"S": 0.5, "Jph": 10e-3, "Rs": 10.0, "Rsh": 50e3, "n": 1.5, "T": 300.0, "Jo": 1e-12}
VOLTAGES = np.linspace(-0.2, 0.9, 100)
CURRENTS = ivcurve.exact_current(VOLTAGES)["I"]

# Cells to draw and fit back; S and T are given to the fit.
CELLS = [
    {},
    {"Rs": 2.0, "Rsh": 1e3, "n": 1.3},
    {"S": 1.5, "Jph": 35e-3, "T": 330.0, "Jo": 1e-10, "Rs": 0.5},
]


@pytest.mark.parametrize("cell", CELLS, ids=str)
def test_a_noise_free_curve_gives_back_its_cell(cell):
    curve = ivcurve.exact_current(VOLTAGES, **cell)
    given = {name: cell[name] for name in ("S", "T") if name in cell}
    fit = ivcurve.fit(VOLTAGES, curve["I"], **given)
    truth = {**DEFAULT_CELL, **cell}
    for name in FITTED:
        assert fit["cell"][name] == pytest.approx(truth[name], rel=1e-9)
        low, high = fit["ci95"][name]
        assert low <= truth[name] <= high
    assert fit["cell"]["S"] == truth["S"] and fit["cell"]["T"] == truth["T"]
    assert fit["RMSE"] < 1e-15
    assert fit["notes"] == {}
    redrawn = ivcurve.exact_current(VOLTAGES, **fit["cell"])["I"]
    np.testing.assert_allclose(redrawn, curve["I"], rtol=0, atol=1e-15)


def test_generated_currents_are_the_forward_ones_negated():
    I = ivcurve.exact_current(VOLTAGES, Rs=2.0)["I"]
    forward = ivcurve.fit(VOLTAGES, I)
    generated = ivcurve.fit(list(VOLTAGES), -I, convention="generated")
    told = ivcurve.fit(VOLTAGES, -I)
    assert (forward.pop("convention"), generated.pop("convention"), told.pop("convention")) == (
        "forward", "generated", "generated")
    assert generated == forward
    assert told == forward


def test_a_noisy_curve_keeps_the_truth_in_its_intervals_and_names_what_it_cannot_tell():
    rng = np.random.default_rng(18)
    noise = 1e-6  # A
    I = ivcurve.exact_current(VOLTAGES, Rsh=1e12)["I"] + rng.normal(0, noise, VOLTAGES.size)
    fit = ivcurve.fit(VOLTAGES, I)
    assert fit["RMSE"] == pytest.approx(noise, rel=0.3)
    truth = {"Jph": 10e-3, "Rs": 10.0, "n": 1.5, "Jo": 1e-12}
    for name, value in truth.items():
        low, high = fit["ci95"][name]
        assert low <= value <= high
    assert list(fit["notes"]) == ["Rsh"]
    assert fit["notes"]["Rsh"]


def test_held_parameters_keep_their_values_without_interval():
    no_shunt = ivcurve.exact_current(VOLTAGES, Rsh=1e12)["I"]
    fit = ivcurve.fit(VOLTAGES, no_shunt, hold={"n": 1.5, "Rsh": float("inf")})
    assert fit["cell"]["n"] == 1.5 and fit["cell"]["Rsh"] == float("inf")
    assert fit["notes"] == {"Rsh": "held at the value given", "n": "held at the value given"}
    assert np.isnan(fit["ci95"]["n"]).all()
    assert fit["cell"]["Rs"] == pytest.approx(10.0, rel=1e-6)


# Points or arguments the fit cannot take, the class raised and the end of its
# message.
UNFITTABLE = {
    "four voltages": ({"V": VOLTAGES[:4], "I": CURRENTS[:4]}, ivcurve.FitError,
                      "the fit needs at least 5."),
    "no area": ({"S": 0.0}, ivcurve.FitError, "the cell area S must be positive, not 0."),
    "below 0 K": ({"T": -1.0}, ivcurve.FitError, "the temperature T must be positive, not -1."),
    "a NaN": ({"I": np.where(VOLTAGES == VOLTAGES[5], np.nan, CURRENTS)}, ivcurve.FitError,
              "is not finite."),
    "lengths": ({"V": VOLTAGES[:50]}, ValueError,
                "V and I must be one-dimensional and of one length"),
    "a table": ({"V": np.ones((2, 50)), "I": np.ones((2, 50))}, ValueError,
                "V and I must be one-dimensional and of one length"),
    "a text for T": ({"T": "inf"}, ivcurve.ConvertError, "'inf' is not a number."),
    "hold name": ({"hold": {"Rp": 1.0}}, ValueError, 'hold takes Jph, Rs, Rsh, n, Jo, n2 and Jo2, not "Rp"'),
    "held n": ({"hold": {"n": 0.0}}, ivcurve.FitError, "the held n must be positive, not 0."),
    "convention": ({"convention": "reverse"}, ValueError,
                   'fit: convention must be "auto", "forward" or "generated", not "reverse"'),
}


@pytest.mark.parametrize("change, error_class, message", UNFITTABLE.values(), ids=UNFITTABLE)
def test_an_unfittable_curve_raises_with_its_reason(change, error_class, message):
    arguments = {"V": VOLTAGES, "I": CURRENTS, **change}
    with pytest.raises(error_class) as raised:
        ivcurve.fit(**arguments)
    assert str(raised.value).endswith(message)


def test_area_and_temperature_texts_are_read_as_the_window_reads_them():
    from_texts = ivcurve.fit(VOLTAGES, CURRENTS, S=" 0.5", T="300")
    from_numbers = ivcurve.fit(VOLTAGES, CURRENTS, S=0.5, T=300)
    assert from_texts["cell"] == from_numbers["cell"]


def test_two_diodes_fit_back_an_exact_two_diode_curve_and_say_so():
    cell = {"S": 1.0, "Jph": 30e-3, "Rs": 1.0, "Rsh": 3000.0, "n": 1.0, "Jo": 1e-12, "Jo2": 1e-8, "n2": 2.0}
    V = np.linspace(-0.1, 0.7, 100)
    I = ivcurve.exact_current(V, **cell)["I"]
    fit = ivcurve.fit(V, I, S=1.0, diodes=2)
    assert fit["model"] == "two-diode"
    assert fit["stop"] in ("gain-below-noise", "step-too-small", "exact-fit")
    assert list(fit["ci95"]) == FITTED + ["n2", "Jo2"]
    for name in ("Jph", "Rs", "Rsh", "n", "Jo", "n2", "Jo2"):
        assert fit["cell"][name] == pytest.approx(cell[name], rel=1e-6)
    single = ivcurve.fit(V, I, S=1.0)
    assert single["model"] == "single-diode" and "Jo2" not in single["cell"]
    held = ivcurve.fit(V, I, S=1.0, diodes=np.int64(2), hold={"n2": 2})
    assert held["notes"]["n2"] == "held at the value given"


@pytest.mark.parametrize("cell", CELLS, ids=str)
def test_a_curve_drawn_with_the_codata_constants_fits_back_with_them(cell):
    curve = ivcurve.exact_current(VOLTAGES, **cell, constants="codata")
    given = {name: cell[name] for name in ("S", "T") if name in cell}
    fit = ivcurve.fit(VOLTAGES, curve["I"], **given, constants="codata")
    truth = {**DEFAULT_CELL, **cell}
    for name in FITTED:
        assert fit["cell"][name] == pytest.approx(truth[name], rel=1e-9)
    # The tool's constants see the same thermal voltage n*k/q: n scaled by
    # (1.380649e-23/1.602176634e-19)/(1.381e-23/1.602e-19), by mpmath.
    tool = ivcurve.fit(VOLTAGES, curve["I"], **given)
    assert tool["cell"]["n"] / truth["n"] == pytest.approx(0.99963561809967953, rel=1e-9)
    many = ivcurve.fit_many([(VOLTAGES, curve["I"])], **given, constants="codata")
    assert many["n"][0] == fit["cell"]["n"]


@pytest.mark.parametrize("weights", ["relative", "log"])
def test_weights_are_reported_with_their_error(weights):
    fit = ivcurve.fit(VOLTAGES, CURRENTS, weights=weights)
    assert fit["weights"] == weights
    assert fit["RMSE_weighted"] < 1e-12
    assert fit["cell"]["n"] == pytest.approx(1.5, rel=1e-9)


@pytest.mark.parametrize("change, error, message", [
    ({"weights": "square"}, ValueError, 'weights must be "absolute", "relative" or "log", not "square"'),
    ({"diodes": 3}, ValueError, "diodes must be 1 or 2, not 3"),
    ({"diodes": True}, TypeError, "diodes must be 1 or 2, not bool"),
    ({"diodes": 2.0}, TypeError, "diodes must be 1 or 2, not float"),
    ({"constants": "si"}, ValueError, "constants must be 'tool' or 'codata', not 'si'"),
    ({"constants": 1}, TypeError, "constants must be a text, 'tool' or 'codata', not int"),
], ids=str)
def test_a_wrong_weighting_or_model_is_named(change, error, message):
    with pytest.raises(error) as raised:
        ivcurve.fit(VOLTAGES, CURRENTS, **change)
    assert str(raised.value) == message
