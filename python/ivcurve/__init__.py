"""The single-diode solar cell of ivcurve: the window's run (sweep), the exact
curve for arrays of cells (exact_figures, exact_current, exact_voltage) and the
fit of the model to a measured curve (fit, fit_many)."""

from ivcurve._ivcurve import *  # noqa: F401,F403 (the compiled functions and error classes)
from ivcurve._ivcurve import __version__  # noqa: F401
