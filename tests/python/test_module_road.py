"""The native module road: ivcurve.module_cell and ivcurve-cli --module give a
module's cell and exact figures at any irradiance and temperature from its
reference parameters or its datasheet, the same numbers on both."""

import math

import pytest

import ivcurve
from ivcurve import compat

SHEET = dict(v_mp=31.0, i_mp=8.71, v_oc=38.3, i_sc=9.43, alpha_sc=0.005658, beta_voc=-0.13788, cells_in_series=60)
PVSYST = dict(I_L_ref=9.45232, I_o_ref=3.2246e-10, R_s=0.297814, R_sh_ref=125.798, alpha_sc=0.005658,
              gamma_ref=1.05, mu_gamma=-0.0001, R_sh_0=1000, cells_in_series=60)


def values_option(values):
    return "--module-values=" + ",".join(f"{name}={value!r}" for name, value in values.items())


def test_a_datasheet_at_800_and_45_degc_is_its_fit_taken_through_de_sotos_model():
    module = ivcurve.module_cell("datasheet", 800, 45, **SHEET)
    fitted, _ = compat.fit_desoto(**SHEET)
    cell = compat.calcparams_desoto(800, 45, fitted["alpha_sc"], fitted["a_ref"], fitted["I_L_ref"],
                                    fitted["I_o_ref"], fitted["R_sh_ref"], fitted["R_s"])
    names = ("photocurrent", "saturation_current", "resistance_series", "resistance_shunt", "nNsVth")
    assert tuple(module[n] for n in names) == cell
    figures = compat.singlediode(*cell)
    assert {n: module[n] for n in figures} == figures
    # The fit's temperature and irradiance at work: less light, hotter, lower Voc.
    assert 0.8 * 9.43 < module["photocurrent"] < 9.43 and module["v_oc"] < 38.3


@pytest.mark.parametrize("model, values, irradiance, temperature", [
    ("datasheet", SHEET, 800, 45),
    ("pvsyst", PVSYST, 200, -10),
    ("cec", dict(I_L_ref=9.45232, I_o_ref=3.2246e-10, R_s=0.297814, R_sh_ref=125.798, a_ref=1.59128,
                 alpha_sc=0.005658, Adjust=5.0), 1000, 60),
])
def test_the_cli_prints_what_python_gives(run_cli, model, values, irradiance, temperature):
    done = run_cli(*["--module", model, values_option(values), f"--irradiance={irradiance}",
                    f"--temperature={temperature}"])
    printed = {name: float(text) for name, text in done.named_values().items()}
    assert printed == ivcurve.module_cell(model, irradiance, temperature, **values)


def test_the_cli_curve_of_a_module_is_the_exact_curve_of_its_cell(run_cli):
    done = run_cli(*["--module=datasheet", values_option(SHEET), "--samples", "--V-start=0", "--V-stop=40",
                    "--V-step=2.5"])
    module = ivcurve.module_cell("datasheet", **SHEET)
    cell = [module[n] for n in ("photocurrent", "saturation_current", "resistance_series", "resistance_shunt",
                                "nNsVth")]
    V, I = done.samples()
    assert len(V) == 17
    assert [-i for i in I] == [compat.i_from_v(v, *cell) for v in V]  # the tool's forward sign


# (arguments, the error's words)
MISTAKES = [
    (["--module=datasheet", "--module-values=v_mp=31,i_mp=8.71"],
     "the datasheet model needs alpha_sc (temperature coefficient"),
    (["--module=desoto", "--module-values=v_mp=31"], "v_mp is not a value of the desoto model"),
    (["--module=datasheet", values_option({**SHEET, "v_mp": 39.0})],
     "Parameter estimation failed: v_mp (39 V) must lie below v_oc (38.3 V)"),
]


@pytest.mark.parametrize("arguments, words", MISTAKES)
def test_the_cli_names_what_cannot_be_met_and_exits_one(run_cli, arguments, words):
    done = run_cli(*arguments)
    assert words in done.error and done.lines == [] and done.status == 1


# (arguments, the usage mistake's words)
USAGE_MISTAKES = [
    (["--module=desoto", values_option(PVSYST), "--Rs=5"], "--module cannot be used with --Rs"),
    (["--module=datasheet", "--module-values=Vmp=31"], "--module-values takes NAME=NUMBER pairs"),
    (["--module=datasheet", "--module-values=v_mp=31,v_mp=32"], "--module-values gives v_mp twice"),
    (["--module=sandia"], "--module takes desoto|cec|pvsyst|datasheet|datasheet-cec, not 'sandia'"),
    (["--temperature=45"], "--temperature needs --module"),
    (["--module=pvsyst", values_option(PVSYST), "--temperature=-300"],
     "--temperature takes a cell temperature in degC above absolute zero (-273.15), not '-300'"),
]


@pytest.mark.parametrize("arguments, words", USAGE_MISTAKES)
def test_the_cli_calls_a_module_given_wrongly_a_usage_mistake(run_cli, arguments, words):
    done = run_cli(*arguments)
    assert done.status == 2 and done.lines == []
    assert words in done.errors[0] and done.errors[-1] == "ivcurve-cli: see ivcurve-cli --help"


def test_module_cell_names_its_mistakes():
    with pytest.raises(ivcurve.ModuleValuesError, match="the desoto model needs I_L_ref"):
        ivcurve.module_cell("desoto")
    with pytest.raises(ValueError, match="model must be one of desoto"):
        ivcurve.module_cell("sandia", **SHEET)
    with pytest.raises(TypeError, match="unexpected keyword argument 'Vmp'"):
        ivcurve.module_cell("datasheet", Vmp=31.0)
    with pytest.raises(RuntimeError, match="^Parameter estimation failed: .* v_mp 38.29 V"):
        ivcurve.module_cell("datasheet", **{**SHEET, "v_mp": 38.29, "i_mp": 9.429})
    assert math.isinf(ivcurve.module_cell("datasheet", 0, **SHEET)["resistance_shunt"])
