"""pvlib's single-diode functions with ivcurve's exact solver.

``from ivcurve import compat as pvsystem`` (or ``as singlediode``, ``as sdm``)
is the whole change for a script written against pvlib.pvsystem,
pvlib.singlediode and pvlib.ivtools.sdm: the functions take pvlib's arguments
by pvlib's names and return what pvlib returns (floats for scalars, arrays for
arrays, a pandas Series or DataFrame when an argument is a Series, tuples where
pvlib gives tuples), with generated currents positive. Every solver result is
the double nearest the true solution for the parameters as given, whatever
``method`` names; the datasheet fits satisfy their equations to the precision
of their doubles and raise RuntimeError ("Parameter estimation failed: ...")
naming the equation no physical cell meets. Bad parameters raise
ivcurve.InvalidParameterError (a ValueError) naming the argument.
"""

import types

import numpy as np

from ivcurve import _ivcurve

__all__ = [
    "singlediode", "i_from_v", "v_from_i", "bishop88", "bishop88_i_from_v", "bishop88_v_from_i",
    "bishop88_mpp", "estimate_voc", "calcparams_desoto", "calcparams_cec", "calcparams_pvsyst",
    "fit_desoto", "fit_cec", "fit_cec_sam",
]

# pvlib's solver methods; each gives the same exact answer here.
SINGLE_DIODE_METHODS = ("lambertw", "newton", "brentq", "chandrupatla")
BISHOP_METHODS = ("newton", "brentq", "chandrupatla")
SINGLE_DIODE_OUTPUTS = ("i_sc", "v_oc", "i_mp", "v_mp", "p_mp", "i_x", "i_xx")

# The cell types fit_cec takes; as in SAM's fit, silicon's band gap (1.121 eV,
# -0.0002677/K) serves for each.
CELL_TYPES = ("monoSi", "multiSi", "polySi", "cis", "cigs", "cdte", "amorphous")


def _check_method(method, methods):
    if method not in methods:
        raise ValueError(f"method must be one of {', '.join(repr(m) for m in methods)}, not {method!r}")


def _numbers(name, value):
    """value as float64, or a TypeError naming the argument."""
    try:
        return np.asarray(value, dtype=float)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be numbers, not {value!r}") from None


class _Broadcast:
    """The arguments, given by name, broadcast together as flat float64
    columns, and the shape, the Series index and the scalar-ness their results
    take."""

    def __init__(self, **arguments):
        values = arguments.values()
        self.index = next((a.index for a in values if hasattr(a, "index") and hasattr(a, "to_numpy")), None)
        try:
            arrays = np.broadcast_arrays(*[_numbers(name, a) for name, a in arguments.items()])
        except ValueError as mismatch:
            shapes = ", ".join(f"{name} {np.shape(a)}" for name, a in arguments.items() if np.ndim(a))
            raise ValueError(f"the arguments do not broadcast together: {shapes}") from mismatch
        self.shape = arrays[0].shape
        self.columns = [np.ascontiguousarray(a).ravel() for a in arrays]

    def shaped(self, flat):
        if self.index is not None:
            import pandas
            return pandas.Series(flat.reshape(self.shape), index=self.index)
        if self.shape == ():
            return float(flat[0])
        return flat.reshape(self.shape)


def singlediode(photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth, method="lambertw"):
    """The figures of the single-diode curve: a dict of i_sc, v_oc, i_mp, v_mp,
    p_mp, i_x (the current at v_oc/2) and i_xx (at (v_oc + v_mp)/2), in A, V and
    W, or a DataFrame when an argument is a Series."""
    _check_method(method, SINGLE_DIODE_METHODS)
    b = _Broadcast(photocurrent=photocurrent, saturation_current=saturation_current,
                   resistance_series=resistance_series, resistance_shunt=resistance_shunt, nNsVth=nNsVth)
    figures = _ivcurve._single_diode_figures(b.columns)
    if b.index is not None:
        import pandas
        return pandas.DataFrame({name: f.reshape(b.shape) for name, f in zip(SINGLE_DIODE_OUTPUTS, figures)},
                                index=b.index)
    return {name: b.shaped(f) for name, f in zip(SINGLE_DIODE_OUTPUTS, figures)}


def i_from_v(voltage, photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth,
             method="lambertw"):
    """The generated current (A) at the terminal voltage (V)."""
    _check_method(method, SINGLE_DIODE_METHODS)
    b = _Broadcast(voltage=voltage, photocurrent=photocurrent, saturation_current=saturation_current,
                   resistance_series=resistance_series, resistance_shunt=resistance_shunt, nNsVth=nNsVth)
    return b.shaped(_ivcurve._single_diode_currents(b.columns))


def v_from_i(current, photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth,
             method="lambertw"):
    """The terminal voltage (V) at the generated current (A)."""
    _check_method(method, SINGLE_DIODE_METHODS)
    b = _Broadcast(current=current, photocurrent=photocurrent, saturation_current=saturation_current,
                   resistance_series=resistance_series, resistance_shunt=resistance_shunt, nNsVth=nNsVth)
    return b.shaped(_ivcurve._single_diode_voltages(b.columns))


def _bishop_cell(photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth, d2mutau, NsVbi,
                 breakdown_factor, breakdown_voltage, breakdown_exponent):
    """The Bishop cell's arguments by name, in the compiled functions' order."""
    return dict(photocurrent=photocurrent, saturation_current=saturation_current,
                resistance_series=resistance_series, resistance_shunt=resistance_shunt, nNsVth=nNsVth,
                d2mutau=d2mutau, NsVbi=NsVbi, breakdown_factor=breakdown_factor,
                breakdown_voltage=breakdown_voltage, breakdown_exponent=breakdown_exponent)


def bishop88(diode_voltage, photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth,
             d2mutau=0, NsVbi=np.inf, breakdown_factor=0., breakdown_voltage=-5.5, breakdown_exponent=3.28,
             gradients=False):
    """The curve at the diode voltage: (current, voltage, power), and with
    gradients=True also di/dvd, dv/dvd, di/dv, dp/dv and d2p/(dv dvd)."""
    cell = _bishop_cell(photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth, d2mutau,
                        NsVbi, breakdown_factor, breakdown_voltage, breakdown_exponent)
    b = _Broadcast(diode_voltage=diode_voltage, **cell)
    points = _ivcurve._bishop_points(b.columns)
    return tuple(b.shaped(p) for p in (points if gradients else points[:3]))


def bishop88_i_from_v(voltage, photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth,
                      d2mutau=0, NsVbi=np.inf, breakdown_factor=0., breakdown_voltage=-5.5,
                      breakdown_exponent=3.28, method="newton", method_kwargs=None):
    """The generated current (A) at the terminal voltage (V), with
    recombination and breakdown. method_kwargs is accepted and not needed."""
    _check_method(method, BISHOP_METHODS)
    cell = _bishop_cell(photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth, d2mutau,
                        NsVbi, breakdown_factor, breakdown_voltage, breakdown_exponent)
    b = _Broadcast(voltage=voltage, **cell)
    return b.shaped(_ivcurve._bishop_currents(b.columns))


def bishop88_v_from_i(current, photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth,
                      d2mutau=0, NsVbi=np.inf, breakdown_factor=0., breakdown_voltage=-5.5,
                      breakdown_exponent=3.28, method="newton", method_kwargs=None):
    """The terminal voltage (V) at the generated current (A), with
    recombination and breakdown."""
    _check_method(method, BISHOP_METHODS)
    cell = _bishop_cell(photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth, d2mutau,
                        NsVbi, breakdown_factor, breakdown_voltage, breakdown_exponent)
    b = _Broadcast(current=current, **cell)
    return b.shaped(_ivcurve._bishop_voltages(b.columns))


def bishop88_mpp(photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth, d2mutau=0,
                 NsVbi=np.inf, breakdown_factor=0., breakdown_voltage=-5.5, breakdown_exponent=3.28,
                 method="newton", method_kwargs=None):
    """The maximum-power point: (i_mp, v_mp, p_mp) in A, V and W."""
    _check_method(method, BISHOP_METHODS)
    cell = _bishop_cell(photocurrent, saturation_current, resistance_series, resistance_shunt, nNsVth, d2mutau,
                        NsVbi, breakdown_factor, breakdown_voltage, breakdown_exponent)
    b = _Broadcast(**cell)
    return tuple(b.shaped(p) for p in _ivcurve._bishop_power_points(b.columns))


def estimate_voc(photocurrent, saturation_current, nNsVth):
    """pvlib's estimate of the open-circuit voltage, nNsVth*log(1 + IL/I0),
    the voltage at which the diode alone carries the photocurrent (V)."""
    b = _Broadcast(photocurrent=photocurrent, saturation_current=saturation_current, nNsVth=nNsVth)
    il, i0, a = b.columns
    return b.shaped(a * np.log1p(il / i0))


def calcparams_desoto(effective_irradiance, temp_cell, alpha_sc, a_ref, I_L_ref, I_o_ref, R_sh_ref, R_s,
                      EgRef=1.121, dEgdT=-0.0002677, irrad_ref=1000, temp_ref=25):
    """The De Soto model's cell at the effective irradiance (W/m^2) and cell
    temperature (degC): (photocurrent, saturation_current, resistance_series,
    resistance_shunt, nNsVth)."""
    return calcparams_cec(effective_irradiance, temp_cell, alpha_sc, a_ref, I_L_ref, I_o_ref, R_sh_ref, R_s, 0,
                          EgRef, dEgdT, irrad_ref, temp_ref)


def calcparams_cec(effective_irradiance, temp_cell, alpha_sc, a_ref, I_L_ref, I_o_ref, R_sh_ref, R_s, Adjust,
                   EgRef=1.121, dEgdT=-0.0002677, irrad_ref=1000, temp_ref=25):
    """The CEC model's cell: De Soto's with alpha_sc*(1 - Adjust/100)."""
    b = _Broadcast(effective_irradiance=effective_irradiance, temp_cell=temp_cell, alpha_sc=alpha_sc,
                   a_ref=a_ref, I_L_ref=I_L_ref, I_o_ref=I_o_ref, R_sh_ref=R_sh_ref, R_s=R_s, Adjust=Adjust,
                   EgRef=EgRef, dEgdT=dEgdT, irrad_ref=irrad_ref, temp_ref=temp_ref)
    return tuple(b.shaped(p) for p in _ivcurve._desoto_cells(b.columns))


def calcparams_pvsyst(effective_irradiance, temp_cell, alpha_sc, gamma_ref, mu_gamma, I_L_ref, I_o_ref,
                      R_sh_ref, R_sh_0, R_s, cells_in_series, R_sh_exp=5.5, EgRef=1.121, irrad_ref=1000,
                      temp_ref=25):
    """The PVsyst model's cell: the ideality factor gamma_ref + mu_gamma*dT, the
    shunt falling from R_sh_0 in the dark through R_sh_ref at irrad_ref."""
    b = _Broadcast(effective_irradiance=effective_irradiance, temp_cell=temp_cell, alpha_sc=alpha_sc,
                   gamma_ref=gamma_ref, mu_gamma=mu_gamma, I_L_ref=I_L_ref, I_o_ref=I_o_ref, R_sh_ref=R_sh_ref,
                   R_sh_0=R_sh_0, R_s=R_s, cells_in_series=cells_in_series, R_sh_exp=R_sh_exp, EgRef=EgRef,
                   irrad_ref=irrad_ref, temp_ref=temp_ref)
    return tuple(b.shaped(p) for p in _ivcurve._pvsyst_cells(b.columns))


def _summary(params, names):
    return types.SimpleNamespace(success=True, status=1, x=np.array([params[n] for n in names]),
                                 message="The datasheet's equations hold to the precision of the parameters.")


def fit_desoto(v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc, cells_in_series, EgRef=1.121, dEgdT=-0.0002677,
               temp_ref=25, irrad_ref=1000, init_guess={}, root_kwargs={}):
    """The De Soto model's reference parameters from a datasheet: (dict of
    I_L_ref, I_o_ref, R_s, R_sh_ref, a_ref, alpha_sc, EgRef, dEgdT, irrad_ref,
    temp_ref; a summary with success, message and x). No start is guessed:
    init_guess and root_kwargs are accepted and not needed."""
    params = _ivcurve._fit_desoto(v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc, cells_in_series, EgRef, dEgdT,
                                  temp_ref, irrad_ref)
    return params, _summary(params, ["I_L_ref", "I_o_ref", "R_s", "R_sh_ref", "a_ref"])


def fit_cec(celltype, v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc, gamma_pmp, cells_in_series, temp_ref=25):
    """The CEC model's six parameters from a datasheet, gamma_pmp in %/K:
    (I_L_ref, I_o_ref, R_s, R_sh_ref, a_ref, Adjust), as fit_cec_sam gives
    them, without SAM. celltype is checked; silicon's band gap serves for each."""
    if celltype not in CELL_TYPES:
        raise ValueError(f"celltype must be one of {', '.join(CELL_TYPES)}, not {celltype!r}")
    p = _ivcurve._fit_cec(v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc, gamma_pmp, cells_in_series, 1.121,
                          -0.0002677, temp_ref, 1000)
    return p["I_L_ref"], p["I_o_ref"], p["R_s"], p["R_sh_ref"], p["a_ref"], p["Adjust"]


fit_cec_sam = fit_cec
