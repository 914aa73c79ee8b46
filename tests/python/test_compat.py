"""ivcurve.compat against 50-digit references (mpmath solving the model's
equation on its own), pvlib's published figures, and pvlib's return types."""

import math

import mpmath
import numpy as np
import pandas as pd
import pytest

import ivcurve
from ivcurve import compat

mpmath.mp.dps = 50

# photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth
CELLS = {
    "pvlib's example cell": (7.0, 6e-7, 0.1, 20.0, 0.5),
    "60-cell module": (9.45232, 3.2246e-10, 0.297814, 125.798, 1.59128),
    "72-cell module": (9.0, 1.5e-10, 0.45, 300.0, 1.9),
    "GaAs-like cell": (0.0125, 5e-20, 1.0, 1e6, 0.02585),
    "no shunt": (7.0, 6e-7, 0.1, math.inf, 0.5),
    "no series resistance": (7.0, 6e-7, 0.0, 20.0, 0.5),
    # pvlib's golden-section search gives p_mp 0.000262 W for this cell, 98 % low.
    "high series resistance": (1.1955965329953788, 9.551087164123299e-14, 18.78047787061352, 83760.91304608528,
                               0.03163507929314398),
}


def reference_current(V, IL, I0, Rs, Rsh, a):
    """The generated current at V, the root of the model's equation in mpmath."""
    V, IL, I0, Rs, a = map(mpmath.mpf, (V, IL, I0, Rs, a))
    G = 0 if math.isinf(Rsh) else 1 / mpmath.mpf(Rsh)
    f = lambda I: IL - I0 * mpmath.expm1((V + I * Rs) / a) - (V + I * Rs) * G - I
    lo, hi = mpmath.mpf(-1e4), IL + 1
    for _ in range(400):
        mid = (lo + hi) / 2
        (lo, hi) = (mid, hi) if f(mid) > 0 else (lo, mid)
    return (lo + hi) / 2


def reference_diode_voltage(I, IL, I0, Rs, Rsh, a):
    I, IL, I0, a = map(mpmath.mpf, (I, IL, I0, a))
    G = 0 if math.isinf(Rsh) else 1 / mpmath.mpf(Rsh)
    f = lambda vd: IL - I0 * mpmath.expm1(vd / a) - vd * G - I
    lo, hi = mpmath.mpf(-1e4), mpmath.mpf(1e3)
    for _ in range(400):
        mid = (lo + hi) / 2
        (lo, hi) = (mid, hi) if f(mid) > 0 else (lo, mid)
    return (lo + hi) / 2


def reference_power_point(IL, I0, Rs, Rsh, a):
    """Along the diode voltage, where dP/dvd = V'*I + V*I' falls through zero,
    P = (vd - I*Rs)*I, bisected between 0 and open circuit."""
    IL_, I0_, Rs_, a_ = map(mpmath.mpf, (IL, I0, Rs, a))
    G = 0 if math.isinf(Rsh) else 1 / mpmath.mpf(Rsh)
    current = lambda vd: IL_ - I0_ * mpmath.expm1(vd / a_) - vd * G
    slope = lambda vd: -I0_ * mpmath.exp(vd / a_) / a_ - G
    power_slope = lambda vd: (1 - Rs_ * slope(vd)) * current(vd) + (vd - current(vd) * Rs_) * slope(vd)
    lo, hi = mpmath.mpf(0), reference_diode_voltage(0, IL, I0, Rs, Rsh, a)
    for _ in range(400):
        mid = (lo + hi) / 2
        (lo, hi) = (mid, hi) if power_slope(mid) > 0 else (lo, mid)
    vd = (lo + hi) / 2
    return current(vd), vd - current(vd) * Rs_


def assert_within_ulp(value, reference):
    assert abs(mpmath.mpf(value) - reference) <= np.spacing(abs(float(reference))), (value, reference)


@pytest.mark.parametrize("cell", CELLS.values(), ids=CELLS.keys())
def test_i_from_v_and_v_from_i_are_within_one_ulp_for_every_method(cell):
    IL, I0, Rs, Rsh, a = cell
    voc = float(reference_diode_voltage(0, *cell))
    for V in (-0.1 * voc, 0.0, 0.5 * voc, 0.9 * voc, voc * 1.05):
        for method in compat.SINGLE_DIODE_METHODS:
            assert_within_ulp(compat.i_from_v(V, *cell, method=method), reference_current(V, *cell))
    for I in (0.0, 0.5 * IL, 0.95 * IL):
        expected = reference_diode_voltage(I, *cell) - mpmath.mpf(I) * Rs
        assert_within_ulp(compat.v_from_i(I, *cell), expected)


@pytest.mark.parametrize("cell", CELLS.values(), ids=CELLS.keys())
def test_singlediode_figures_are_within_one_ulp(cell):
    figures = compat.singlediode(*cell)
    voc = reference_diode_voltage(0, *cell)
    imp, vmp = reference_power_point(*cell)
    expected = {"i_sc": reference_current(0, *cell), "v_oc": voc, "i_mp": imp, "v_mp": vmp, "p_mp": imp * vmp,
                "i_x": reference_current(voc / 2, *cell), "i_xx": reference_current((voc + vmp) / 2, *cell)}
    assert list(figures) == list(expected)
    for name, reference in expected.items():
        assert_within_ulp(figures[name], reference)
    # bishop88_mpp answers the same point.
    assert compat.bishop88_mpp(*cell) == (figures["i_mp"], figures["v_mp"], figures["p_mp"])


def bishop_reference(vd, IL, I0, Rs, Rsh, a, d2mutau=0, NsVbi=math.inf, bf=0, vbr=-5.5, m=3.28):
    """Bishop's current and voltage at the diode voltage vd, in mpmath."""
    vd, IL, I0, Rs, Rsh, a = map(mpmath.mpf, (vd, IL, I0, Rs, Rsh, a))
    i = IL - I0 * mpmath.expm1(vd / a) - vd / Rsh
    if d2mutau:
        i -= IL * d2mutau / (NsVbi - vd)
    if bf:
        i -= bf * vd / Rsh * (1 - vd / mpmath.mpf(vbr)) ** (-mpmath.mpf(m))
    return i, vd - i * Rs


def bishop_solved(which, target, cell, keys):
    """The diode voltage at which the current (which=0) or the voltage (1) is
    target, bisected inside the terms' domain: the current falls and the
    voltage rises with vd."""
    lo = mpmath.mpf(keys["vbr"]) if keys["bf"] else mpmath.mpf(-1e3)
    hi = mpmath.mpf(keys["NsVbi"]) if keys["d2mutau"] else mpmath.mpf(1e3)
    sign = -1 if which == 0 else 1
    for _ in range(600):
        mid = (lo + hi) / 2
        (lo, hi) = (mid, hi) if sign * (bishop_reference(mid, *cell, **keys)[which] - target) < 0 else (lo, mid)
    return (lo + hi) / 2


# (extras, diode voltages): none, recombination of a thin-film cell, breakdown.
BISHOP_CASES = [
    ({}, (-1.0, 0.2, 0.5, 0.6)),
    ({"d2mutau": 1.3, "NsVbi": 9.0}, (-1.0, 0.3, 0.55)),
    ({"breakdown_factor": 0.1, "breakdown_voltage": -5.5, "breakdown_exponent": 3.28}, (-5.4, -3.0, 0.5)),
]
REFERENCE_KEYS = {"d2mutau": "d2mutau", "NsVbi": "NsVbi", "breakdown_factor": "bf", "breakdown_voltage": "vbr",
                  "breakdown_exponent": "m"}


@pytest.mark.parametrize("extras, voltages", BISHOP_CASES)
def test_bishop88_and_its_solvers_are_within_one_ulp(extras, voltages):
    cell = (7.0, 6e-7, 0.1, 20.0, 0.5)
    keys = {"d2mutau": 0, "NsVbi": math.inf, "bf": 0, "vbr": -5.5, "m": 3.28}
    keys.update({REFERENCE_KEYS[k]: v for k, v in extras.items()})
    for vd in voltages:
        i, v = bishop_reference(vd, *cell, **keys)
        current, voltage, power = compat.bishop88(vd, *cell, **extras)
        assert_within_ulp(current, i)
        assert_within_ulp(voltage, v)
        # The solvers at the rounded point, against the solution for it.
        at_voltage = bishop_reference(bishop_solved(1, mpmath.mpf(voltage), cell, keys), *cell, **keys)[0]
        assert_within_ulp(compat.bishop88_i_from_v(voltage, *cell, **extras), at_voltage)
        vd_at_current = bishop_solved(0, mpmath.mpf(current), cell, keys)
        assert_within_ulp(compat.bishop88_v_from_i(current, *cell, **extras),
                          vd_at_current - mpmath.mpf(current) * cell[2])


def test_bishop88_gradients_are_the_derivatives_along_the_diode_voltage():
    cell = (7.0, 6e-7, 0.1, 20.0, 0.5)
    vd = mpmath.mpf(-3)
    i = lambda x: bishop_reference(x, *cell, bf=0.1)[0]
    v = lambda x: bishop_reference(x, *cell, bf=0.1)[1]
    di, dv = mpmath.diff(i, vd), mpmath.diff(v, vd)
    dpdv = lambda x: i(x) + v(x) * mpmath.diff(i, x) / mpmath.diff(v, x)
    expected = [di, dv, di / dv, dpdv(vd), mpmath.diff(dpdv, vd)]
    got = compat.bishop88(float(vd), *cell, gradients=True, breakdown_factor=0.1)[3:]
    for value, reference in zip(got, expected):
        assert value == pytest.approx(float(reference), rel=1e-12)


def test_the_breakdown_case_pvlib_cannot_solve_answers():
    # pvlib issue 1757: its Newton solver does not converge here.
    cell = (8.0, 1e-8, 1.0, 1000.0, 2.3)
    keys = {"d2mutau": 0, "NsVbi": math.inf, "bf": 0.1, "vbr": -5.5, "m": 3.28}
    V = compat.bishop88_v_from_i(8.1, *cell, breakdown_factor=0.1)
    vd = bishop_solved(0, mpmath.mpf(8.1), cell, keys)
    assert_within_ulp(V, vd - mpmath.mpf(8.1) * cell[2])
    assert -5.5 < vd < 0  # the diode just above its breakdown voltage


def test_results_take_pvlib_types_scalars_arrays_and_series():
    cell = CELLS["pvlib's example cell"]
    assert type(compat.i_from_v(0.4, *cell)) is float
    figures = compat.singlediode(*cell)
    assert isinstance(figures, dict) and all(type(f) is float for f in figures.values())
    currents = compat.i_from_v(np.array([[0.0], [0.4]]), np.array([7.0, 8.0, 9.0]), *cell[1:])
    assert currents.shape == (2, 3)
    assert currents[1, 2] == compat.i_from_v(0.4, 9.0, *cell[1:])
    index = pd.Index([10, 20], name="hour")
    frame = compat.singlediode(pd.Series([7.0, 8.0], index=index), *cell[1:])
    assert isinstance(frame, pd.DataFrame) and frame.index.equals(index)
    assert list(frame.columns) == list(compat.SINGLE_DIODE_OUTPUTS)
    assert frame.loc[20, "p_mp"] == compat.singlediode(8.0, *cell[1:])["p_mp"]
    series = compat.v_from_i(pd.Series([1.0, 2.0], index=index), *cell)
    assert isinstance(series, pd.Series) and series.index.equals(index)
    parameters = compat.calcparams_desoto(pd.Series([800.0, 0.0], index=index), 45, 0.005658, 1.59128, 9.45232,
                                          3.22460e-10, 125.798, 0.297814)
    assert isinstance(parameters, tuple) and len(parameters) == 5
    assert all(isinstance(p, pd.Series) for p in parameters)
    assert parameters[3].loc[20] == math.inf  # no shunt in the dark


# pvlib's own results on this machine: (function, arguments, its five outputs,
# the tolerance). pvlib's De Soto model takes k/q to ten digits
# (8.617333262e-05 eV/K), which moves the saturation current by 5e-11 of
# itself; its PVsyst model takes k/q exact, as ivcurve does.
CALCPARAMS = [
    (compat.calcparams_desoto, (800, 45, 0.005658, 1.59128, 9.45232, 3.22460e-10, 125.798, 0.297814),
     (7.652384000000001, 7.57407339948981e-09, 0.297814, 157.2475, 1.6980235854435686), 1e-10),
    (compat.calcparams_cec, (1000, 25, 0.005658, 1.59128, 9.45232, 3.22460e-10, 125.798, 0.297814, 2.3),
     (9.45232, 3.2246e-10, 0.297814, 125.798, 1.59128), 1e-15),
    (compat.calcparams_pvsyst, (800, 45, 0.005658, 1.05, -0.0001, 9.45232, 3.22460e-10, 125.798, 1000, 0.297814, 60),
     (7.652384000000001, 5.366571366122583e-09, 0.297814, 132.98759355850314, 1.723920958238616), 1e-13),
]


@pytest.mark.parametrize("function, arguments, expected, tolerance", CALCPARAMS)
def test_calcparams_give_pvlibs_cells(function, arguments, expected, tolerance):
    got = function(*arguments)
    assert all(type(g) is float for g in got)
    np.testing.assert_allclose(got, expected, rtol=tolerance)


DATASHEET = dict(v_mp=31.0, i_mp=8.71, v_oc=38.3, i_sc=9.43, alpha_sc=0.005658, beta_voc=-0.13788)


def datasheet_residuals(sheet, IL, I0, Rs, Rsh, a, step=2, temp_ref=25, EgRef=1.121, dEgdT=-0.0002677,
                        adjust=0):
    """The fit's equations in mpmath, each relative to its largest term."""
    Vmp, Imp, Voc, Isc, alpha, beta = (mpmath.mpf(sheet[k]) for k in
                                       ("v_mp", "i_mp", "v_oc", "i_sc", "alpha_sc", "beta_voc"))
    IL, I0, Rs, Rsh, a = map(mpmath.mpf, (IL, I0, Rs, Rsh, a))
    i = lambda V, I, IL=IL, I0=I0, a=a: IL - I0 * mpmath.expm1((V + I * Rs) / a) - (V + I * Rs) / Rsh - I
    g = I0 * mpmath.exp((Vmp + Imp * Rs) / a) / a + 1 / Rsh
    k = mpmath.mpf(1.380649e-23) / mpmath.mpf(1.602176634e-19)
    T, T2 = temp_ref + mpmath.mpf("273.15"), temp_ref + mpmath.mpf("273.15") + step
    Eg2 = EgRef * (1 + dEgdT * step)
    I02 = I0 * (T2 / T) ** 3 * mpmath.exp((EgRef / T - Eg2 / T2) / k)
    IL2 = IL + alpha * (1 - mpmath.mpf(adjust) / 100) * step
    Voc2 = Voc + beta * (1 + mpmath.mpf(adjust) / 100) * step
    return [i(0, Isc) / IL, i(Voc, 0) / IL, i(Vmp, Imp) / IL, (g * (Vmp - Rs * Imp) - Imp) / Imp,
            i(Voc2, 0, IL2, I02, a * T2 / T) / IL2]


@pytest.mark.parametrize("cells_in_series", [60, 10])
def test_fit_desoto_gives_pvlibs_published_values_and_meets_its_equations(cells_in_series):
    # pvlib's own test fails with 10 cells ("Parameter estimation failed"): the
    # cell count enters only its start, and this fit needs none.
    params, summary = compat.fit_desoto(**DATASHEET, cells_in_series=cells_in_series)
    expected = {"I_L_ref": 9.45232, "I_o_ref": 3.22460e-10, "R_s": 0.297814, "R_sh_ref": 125.798, "a_ref": 1.59128}
    for name, value in expected.items():
        assert params[name] == pytest.approx(value, rel=1e-4), name
    assert summary.success
    residuals = datasheet_residuals(DATASHEET, *(params[k] for k in expected))
    assert max(abs(r) for r in residuals) < 1e-12, residuals


# Datasheets on which pvlib's fit stops with "Parameter estimation failed" (its
# issues 2425, a LONGi 540 W module, and 1014, the datasheet of a known cell).
PVLIB_FAILURES = {
    "issue 2425": dict(v_mp=41.65, i_mp=12.96518607, v_oc=49.5, i_sc=13.84716319, alpha_sc=0.0052619220122,
                       beta_voc=-0.13959),
    "issue 1014": dict(v_mp=39.06666474637094, i_mp=5.658217236757065, v_oc=46.2699214608404,
                       i_sc=5.998800239309826, alpha_sc=0.003, beta_voc=-0.16194472511294142),
}


@pytest.mark.parametrize("sheet", PVLIB_FAILURES.values(), ids=PVLIB_FAILURES.keys())
def test_fit_desoto_meets_the_datasheets_pvlib_cannot_fit(sheet):
    params, _ = compat.fit_desoto(**sheet, cells_in_series=72)
    residuals = datasheet_residuals(sheet, *(params[k] for k in ("I_L_ref", "I_o_ref", "R_s", "R_sh_ref", "a_ref")))
    assert max(abs(r) for r in residuals) < 1e-12, residuals


def test_fit_desoto_recovers_the_module_that_made_its_datasheet():
    module = {"alpha_sc": 0.003, "a_ref": 2.0434, "I_L_ref": 6.0, "I_o_ref": 8e-10, "R_sh_ref": 1000.0, "R_s": 0.2}
    at_25 = compat.singlediode(*compat.calcparams_desoto(1000, 25, **module))
    at_27 = compat.singlediode(*compat.calcparams_desoto(1000, 27, **module))
    sheet = dict(v_mp=at_25["v_mp"], i_mp=at_25["i_mp"], v_oc=at_25["v_oc"], i_sc=at_25["i_sc"],
                 alpha_sc=0.003, beta_voc=(at_27["v_oc"] - at_25["v_oc"]) / 2)
    params, _ = compat.fit_desoto(**sheet, cells_in_series=72)
    for name, value in module.items():
        assert params[name] == pytest.approx(value, rel=1e-11), name


def test_fit_cec_meets_the_power_at_the_warmer_temperature_too():
    sheet = dict(v_mp=46.6, i_mp=4.73, v_oc=58.3, i_sc=5.05, alpha_sc=0.0025, beta_voc=-0.19659)
    IL, I0, Rs, Rsh, a, adjust = compat.fit_cec("polySi", **sheet, gamma_pmp=-0.43, cells_in_series=96)
    residuals = datasheet_residuals(sheet, IL, I0, Rs, Rsh, a, adjust=adjust)
    assert max(abs(r) for r in residuals) < 1e-12, residuals
    T, T2 = 298.15, 300.15
    warm = compat.calcparams_cec(1000, 27, 0.0025, a, IL, I0, Rsh, Rs, adjust)
    assert warm[4] == pytest.approx(a * T2 / T, rel=1e-15)
    pmp = compat.singlediode(*warm)["p_mp"]
    assert pmp == pytest.approx(46.6 * 4.73 * (1 - 0.0043 * 2), rel=1e-12)
    # The published CEC parameters of this module (Canadian Solar CS5P-220P),
    # from SAM's own fit, to pvlib's tolerance where the two fits agree.
    assert (IL, Rs, Rsh, a) == pytest.approx((5.056, 1.004, 837.51, 2.3674), rel=5e-2)


# (datasheet changes, the words of the equation that cannot be met)
IMPOSSIBLE = [
    ({"v_mp": 39.0}, "v_mp (39 V) must lie below v_oc (38.3 V)"),
    ({"i_mp": 9.5}, "i_mp (9.5 A) must lie below i_sc (9.43 A)"),
    ({"v_mp": 38.29, "i_mp": 9.429}, "has its maximum power at v_mp 38.29 V, i_mp 9.429 A"),
    ({"beta_voc": 0.5}, "no cell meets the open-circuit voltage at 27 degC"),
]


@pytest.mark.parametrize("change, words", IMPOSSIBLE)
def test_a_datasheet_no_cell_meets_raises_pvlibs_error_naming_the_equation(change, words):
    with pytest.raises(RuntimeError, match="^Parameter estimation failed: ") as raised:
        compat.fit_desoto(**{**DATASHEET, **change}, cells_in_series=60)
    assert words in str(raised.value)
    assert isinstance(raised.value, ivcurve.DatasheetError)


def test_the_cec_fit_pvlib_expects_to_fail_names_both_temperature_equations():
    with pytest.raises(RuntimeError, match="^Parameter estimation failed: no Adjust from -100 to 100 % meets both"):
        compat.fit_cec("polySi", v_mp=0.45, i_mp=5.25, v_oc=0.55, i_sc=5.5, alpha_sc=0.00275, beta_voc=0.00275,
                       gamma_pmp=0.0055, cells_in_series=1)


def test_bad_parameters_and_methods_are_named():
    cell = CELLS["pvlib's example cell"]
    with pytest.raises(ivcurve.InvalidParameterError, match=r"resistance_series = -1"):
        compat.i_from_v(0.4, cell[0], cell[1], -1.0, cell[3], cell[4])
    with pytest.raises(ValueError, match="method must be one of 'lambertw'"):
        compat.singlediode(*cell, method="secant")
    with pytest.raises(ivcurve.InvalidParameterError, match=r"temp_cell = -300"):
        compat.calcparams_desoto(800, -300, 0.005658, 1.59128, 9.45232, 3.22460e-10, 125.798, 0.297814)
    with pytest.raises(ivcurve.InvalidParameterError, match=r"\(voltage = nan\)"):
        compat.i_from_v(np.array([0.1, np.nan]), *cell)
    # Without a shunt no voltage drives more than IL + I0 through the cell.
    for v_from_i in (compat.v_from_i, compat.bishop88_v_from_i):
        with pytest.raises(ivcurve.InvalidParameterError, match=r"\(current = 9\)"):
            v_from_i(9.0, cell[0], cell[1], cell[2], math.inf, cell[4])
    with pytest.raises(TypeError, match="photocurrent must be numbers, not 'abc'"):
        compat.singlediode("abc", *cell[1:])
    with pytest.raises(ValueError, match=r"do not broadcast together: voltage \(3,\), photocurrent \(2,\)"):
        compat.i_from_v(np.zeros(3), np.ones(2), *cell[1:])
    with pytest.raises(ivcurve.InvalidParameterError, match=r"breakdown_voltage = 1"):
        compat.bishop88_v_from_i(1.0, *cell, breakdown_factor=0.1, breakdown_voltage=1.0)
    with pytest.raises(ValueError, match="celltype must be one of monoSi"):
        compat.fit_cec("silicon", **DATASHEET, gamma_pmp=-0.4, cells_in_series=60)


@pytest.mark.parametrize("cell", CELLS.values(), ids=CELLS.keys())
def test_a_curve_traced_along_its_voltages_equals_its_currents_one_by_one(cell):
    voc = compat.singlediode(*cell)["v_oc"]
    voltages = np.linspace(-0.2 * voc, 1.1 * voc, 101)
    traced = compat.i_from_v(voltages, *cell)
    assert [compat.i_from_v(V, *cell) for V in voltages] == list(traced)
