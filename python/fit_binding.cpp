#include <pybind11/numpy.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "fit/fit_cell.h"
#include "fit/fit_report.h"
#include "fit/measured_figures.h"
#include "python/bindings.h"
#include "python/call_arguments.h"
#include "python/cell_arguments.h"
#include "python/core_errors.h"
#include "python/current_convention.h"
#include "python/parallel_cells.h"
#include "python/value_kinds.h"
#include "run/fit_row.h"
#include "run/fit_run.h"
#include "run/measured_curve_figures.h"
#include "run/simulation.h"
#include "run/tool_cell.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Measured values as numbers: texts as numpy reads them, what is no number
// refused by name (see python/value_kinds.h).
Column MeasuredColumn(const char* name, py::handle value) {
  try {
    const py::array values = ArrayOfNumbers(name, value);
    if (values.dtype().kind() == 'O') {
      const py::list elements = values.attr("ravel")().attr("tolist")();
      for (const py::handle element : elements) RefuseNonNumberValue(name, element);
    }
    Column column = Column::ensure(py::module_::import("numpy").attr("asarray")(values, "dtype"_a = "float64"));
    if (!column) throw py::error_already_set();
    return column;
  } catch (py::error_already_set& failure) {
    const std::string message = std::string(name) + " must be numbers: " + py::str(failure.value()).cast<std::string>();
    if (failure.matches(PyExc_TypeError)) throw py::type_error(message);
    if (failure.matches(PyExc_ValueError)) throw py::value_error(message);
    throw;
  }
}

// The points in the model's convention, forward positive, and the convention
// they were read in.
struct ForwardPoints {
  std::vector<SweepSample> Points;
  CurrentConvention Convention = CurrentConvention::Forward;
};

ForwardPoints MeasuredPoints(py::handle VGiven, py::handle IGiven, std::optional<CurrentConvention> convention) {
  const Column V = MeasuredColumn("V", VGiven);
  const Column I = MeasuredColumn("I", IGiven);
  if (V.ndim() != 1 || I.ndim() != 1 || V.size() != I.size()) {
    throw py::value_error("V and I must be one-dimensional and of one length");
  }
  std::vector<SweepSample> points;
  points.reserve(static_cast<std::size_t>(V.size()));
  for (py::ssize_t i = 0; i < V.size(); ++i) points.push_back({V.at(i), I.at(i)});
  ForwardPoints read;
  read.Convention = convention ? *convention : ConventionOfCurve(points);
  read.Points = CountedForward(std::move(points), read.Convention);
  return read;
}

const char* ConventionName(CurrentConvention convention) {
  return convention == CurrentConvention::Generated ? "generated" : "forward";
}

// Python's fits know no irradiance, so the measured efficiency is left out.
bool ShownInPython(std::string_view column) { return column != "measured_Efficiency"; }

py::dict MeasuredOf(const MeasuredFigures& figures) {
  py::dict measured;
  for (const OutputField& field : MeasuredFigureRow(figures)) {
    if (!ShownInPython(field.Name)) continue;
    const std::string_view name = field.Name.substr(field.Name.find('_') + 1);
    measured[py::str(name.data(), name.size())] = std::get<double>(field.Value);
  }
  py::list missing;
  for (const std::string& reason : figures.Missing) missing.append(reason);
  measured["missing"] = missing;
  return measured;
}

Weights WeightsOf(py::handle given) {
  constexpr const char* Expected = "\"absolute\", \"relative\" or \"log\"";
  const std::string weights = TextArgument("weights", given, Expected);
  if (const std::optional<Weights> found = FindWeights(weights)) return *found;
  throw py::value_error(std::string("weights must be ") + Expected + ", not \"" + weights + "\"");
}

// 1 or 2, as a whole number (an int, numpy's too; a bool is no count of diodes).
int DiodesOf(py::handle given) {
  const auto index = py::reinterpret_steal<py::object>(PyBool_Check(given.ptr()) ? nullptr : PyNumber_Index(given.ptr()));
  if (!index) {
    PyErr_Clear();
    throw py::type_error("diodes must be 1 or 2, not " + TypeName(given));
  }
  const long long diodes = PyLong_AsLongLong(index.ptr());
  if (diodes == -1 && PyErr_Occurred()) PyErr_Clear();
  if (diodes != 1 && diodes != 2) {
    throw py::value_error("diodes must be 1 or 2, not " + py::repr(given).cast<std::string>());
  }
  return static_cast<int>(diodes);
}

py::dict FitResultOf(const FitResult& fit) {
  const CellParameters& c = fit.Cell;
  py::dict cell;
  for (int i = 0; i < ReportedFieldCountOf(fit.Diodes); ++i) {
    const CellField& field = CellFieldRows[i];
    cell[py::str(field.Name.data(), field.Name.size())] = c.*field.Member;
  }
  py::dict intervals;
  py::dict notes;
  for (int p = 0; p < FittedCountOf(fit.Diodes); ++p) {
    const auto parameter = static_cast<FittedParameter>(p);
    const ParameterEstimate& estimate = fit.Estimate(parameter);
    const py::str name(FittedParameterName(parameter));
    intervals[name] = py::make_tuple(estimate.Low, estimate.High);
    if (!estimate.Note.empty()) notes[name] = estimate.Note;
  }
  if (!fit.ModelNote.empty()) notes["model"] = fit.ModelNote;
  py::dict result;
  result["cell"] = cell;
  result["RMSE"] = fit.Rmse;
  result["weights"] = WeightsName(fit.Weighting);
  result["RMSE_weighted"] = fit.WeightedRmse;
  result["model"] = fit.ModelNameOf();
  result["stop"] = StopReasonName(fit.Stop);
  result["ci95"] = intervals;
  result["notes"] = notes;
  return result;
}

// A held value: a number, or a text as the field of its parameter reads it.
double HeldValue(const std::string& name, py::handle value) {
  const std::string shownName = "hold[\"" + name + "\"]";
  RefuseNonNumberValue(shownName, value);
  if (PyUnicode_Check(value.ptr())) {
    try {
      return ParseToolFieldNumber(name, py::str(value).cast<std::string>(), '.');
    } catch (Exception& error) {
      error.SetName(shownName);
      throw;
    }
  }
  return NumberArgument(shownName, value, "a number or a field text");
}

// {"n": 1.3, "Rsh": inf}: the fitted parameters to hold, by field name.
HeldParameters HeldOf(py::handle hold) {
  if (!PyDict_Check(hold.ptr())) {
    throw py::type_error("hold must be a dict of fitted parameters and their values, such as {\"n\": 1.3}, not " +
                         TypeName(hold));
  }
  HeldParameters held;
  for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(hold)) {
    if (!PyUnicode_Check(key.ptr())) {
      throw py::type_error("hold takes the names Jph, Rs, Rsh, n, Jo, n2 and Jo2, not " + TypeName(key) + " " +
                           py::repr(key).cast<std::string>());
    }
    const std::string name = py::str(key);
    const std::optional<FittedParameter> parameter = FindFittedParameter(name);
    if (!parameter) throw py::value_error("hold takes Jph, Rs, Rsh, n, Jo, n2 and Jo2, not \"" + name + "\"");
    held[static_cast<int>(*parameter)] = HeldValue(name, value);
  }
  return held;
}

py::dict Fit(const py::object& V, const py::object& I, const py::object& S, const py::object& T,
             const py::object& Ns, const py::object& convention, const py::object& hold, const py::object& weights,
             const py::object& diodes, const py::object& constantsGiven) {
  const Weights weighting = WeightsOf(weights);
  const int diodeCount = DiodesOf(diodes);
  const PhysicalConstants constants = ConstantsOf(constantsGiven);
  const ForwardPoints read = MeasuredPoints(V, I, ConventionOf("fit", convention));
  const std::vector<SweepSample>& points = read.Points;
  const double area = ParameterValue("S", S);
  const double temperature = ParameterValue("T", T);
  const double cellsInSeries = ParameterValue("Ns", Ns);
  const HeldParameters held = HeldOf(hold);
  CheckedFit fit;
  MeasuredFigures measured;
  {
    const py::gil_scoped_release released;
    fit = FitMeasuredCurve(points, area, temperature, cellsInSeries, held, weighting, diodeCount, constants);
    measured = ComputeMeasuredFigures(points, area, std::nullopt);
  }
  for (const std::string& warning : fit.Warnings) {
    if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
  }
  py::dict result = FitResultOf(fit.Result);
  result["convention"] = ConventionName(read.Convention);
  result["measured"] = MeasuredOf(measured);
  return result;
}

// A curve of fit_many: its points and its cell's S, T and Ns, or why they
// cannot be read.
struct ManyCurve {
  ForwardPoints Read;
  double S = 0, T = 0, Ns = 0;
  std::string Error;
};

// The S, T and Ns every curve takes, unless a DataFrame's column gives its own.
struct SharedCell {
  double S, T, Ns;
};

// A curve whose values are no numbers at all (a date, a mask) is a mistake
// of the call and raises TypeError; other unreadable points are the curve's error.
ManyCurve ReadManyCurve(const py::handle& V, const py::handle& I, std::optional<CurrentConvention> convention,
                        const SharedCell& cell, const std::string& which) {
  ManyCurve curve;
  curve.S = cell.S;
  curve.T = cell.T;
  curve.Ns = cell.Ns;
  try {
    curve.Read = MeasuredPoints(V, I, convention);
  } catch (const py::type_error& mistake) {
    throw py::type_error(which + ": " + mistake.what());
  } catch (const std::exception& unreadable) {
    curve.Error = unreadable.what();
  }
  return curve;
}

// The columns of a DataFrame that give each curve its own cell parameter.
constexpr const char* PerCurveColumns[] = {"S", "T", "Ns"};

// The one value of a per-curve column within a curve, or why there is none.
std::optional<double> CurveValue(const py::object& part, const char* name, std::string& error) {
  const py::object unique = part[py::str(name)].attr("unique")();
  if (py::len(unique) != 1) {
    error = "its " + std::string(name) + " column holds " + std::to_string(py::len(unique)) +
            " values; a curve has one " + name;
    return std::nullopt;
  }
  try {
    return ParameterValue(name, unique[py::int_(0)]);
  } catch (const std::exception& bad) {
    error = bad.what();
    return std::nullopt;
  }
}

// The curves of a DataFrame, one per value of its column `by`, in the order
// they first appear, and those values as the index of the result. Columns S,
// T and Ns give each curve its own; any other column is refused, as is a row
// without a `by` value.
std::vector<ManyCurve> DataFrameCurves(const py::object& frame, const std::string& by,
                                       std::optional<CurrentConvention> convention, const SharedCell& cell,
                                       const std::vector<std::string>& keywordsGiven, py::object& index) {
  const py::object columns = frame.attr("columns");
  for (const std::string column : {by, std::string("V"), std::string("I")}) {
    if (!columns.contains(column)) {
      throw py::value_error("fit_many needs the columns V, I and '" + by +
                            "', the by= column that tells the curves apart; the DataFrame has no '" + column + "'");
    }
  }
  std::vector<const char*> perCurve;
  for (const py::handle column : columns) {
    const std::string name = py::str(column);
    if (name == by || name == "V" || name == "I") continue;
    const auto known = std::find_if(std::begin(PerCurveColumns), std::end(PerCurveColumns),
                                    [&](const char* own) { return name == own; });
    if (known == std::end(PerCurveColumns)) {
      throw py::value_error("fit_many uses the DataFrame's columns V, I, '" + by + "', S, T and Ns; it has '" + name +
                            "' besides, which it would ignore: drop it or name it by=");
    }
    if (std::find(keywordsGiven.begin(), keywordsGiven.end(), name) != keywordsGiven.end()) {
      throw py::value_error("fit_many is given " + name + " twice: as a keyword and as a column of the DataFrame");
    }
    perCurve.push_back(*known);
  }
  const py::object missing = frame[py::str(by)].attr("isna")();
  const std::size_t unnamed = missing.attr("sum")().cast<std::size_t>();
  if (unnamed > 0) {
    const py::object first = frame.attr("index")[missing.attr("to_numpy")().attr("argmax")()];
    throw py::value_error("fit_many: " + std::to_string(unnamed) + (unnamed == 1 ? " row has" : " rows have") +
                          " no '" + by + "' value (NaN or None), the first at index " +
                          py::str(first).cast<std::string>() + "; give each row its curve or drop those rows");
  }
  std::vector<ManyCurve> curves;
  py::list keys;
  for (const py::handle group : frame.attr("groupby")(by, "sort"_a = false)) {
    const py::tuple keyAndPart = py::reinterpret_borrow<py::tuple>(group);
    keys.append(keyAndPart[0]);
    const py::object part = keyAndPart[1];
    ManyCurve curve = ReadManyCurve(part[py::str("V")], part[py::str("I")], convention, cell,
                                    "the curve " + py::repr(keyAndPart[0]).cast<std::string>());
    for (const char* name : perCurve) {
      std::string error;
      const std::optional<double> value = CurveValue(part, name, error);
      if (!value && curve.Error.empty()) curve.Error = error;
      if (!value) continue;
      (std::string(name) == "S" ? curve.S : std::string(name) == "T" ? curve.T : curve.Ns) = *value;
    }
    curves.push_back(std::move(curve));
  }
  index = py::module_::import("pandas").attr("Index")(keys, "name"_a = by);
  return curves;
}

std::vector<ManyCurve> PairCurves(const py::iterable& pairs, std::optional<CurrentConvention> convention,
                                  const SharedCell& cell) {
  std::vector<ManyCurve> curves;
  for (const py::handle pair : pairs) {
    const std::string which = "curves[" + std::to_string(curves.size()) + "]";
    if (!py::isinstance<py::sequence>(pair) || py::len(pair) != 2) {
      ManyCurve bad;
      bad.Error = "a curve is a (V, I) pair of arrays";
      curves.push_back(bad);
      continue;
    }
    const py::sequence VI = py::reinterpret_borrow<py::sequence>(pair);
    curves.push_back(ReadManyCurve(VI[0], VI[1], convention, cell, which));
  }
  return curves;
}

bool IsDataFrame(const py::handle& value) {
  PyObject* pandas = PyDict_GetItemString(PyImport_GetModuleDict(), "pandas");
  return pandas != nullptr && py::isinstance(value, py::handle(pandas).attr("DataFrame"));
}

py::array TextArray(const std::vector<std::string>& texts) {
  py::list list;
  for (const std::string& text : texts) list.append(py::str(text));
  return py::module_::import("numpy").attr("array")(list, "dtype"_a = "O");
}

// The rows' columns by FitRowNames and MeasuredFigureNames, then "convention"
// and "error": numbers as arrays (NaN where a curve has none), the notes, the
// stop reasons and the errors as arrays of texts.
py::dict ManyColumns(const std::vector<OutputRecord>& rows, const std::vector<std::string>& conventions,
                     const std::vector<std::string>& errors, int diodes) {
  std::vector<std::string_view> names = FitRowNames(diodes);
  names.insert(names.end(), MeasuredFigureNames().begin(), MeasuredFigureNames().end());
  const auto count = static_cast<py::ssize_t>(rows.size());
  py::dict columns;
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (!ShownInPython(names[c])) continue;
    const py::str name(names[c].data(), names[c].size());
    if (IsFitTextColumn(names[c])) {
      std::vector<std::string> texts;
      for (const OutputRecord& row : rows) {
        const auto* text = std::get_if<std::string>(&row[c].Value);
        texts.push_back(text ? *text : std::string());
      }
      columns[name] = TextArray(texts);
      continue;
    }
    py::array_t<double> values(count);
    double* out = values.mutable_data();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto* number = std::get_if<double>(&rows[r][c].Value);
      out[r] = number ? *number : std::numeric_limits<double>::quiet_NaN();
    }
    columns[name] = values;
  }
  columns["convention"] = TextArray(conventions);
  columns["error"] = TextArray(errors);
  return columns;
}

// The keyword's value, or nothing where the call leaves it as None.
std::optional<double> Given(const char* name, const py::object& value) {
  if (value.is_none()) return std::nullopt;
  return ParameterValue(name, value);
}

py::object FitMany(const py::object& curves, const py::object& S, const py::object& T, const py::object& Ns,
                   const py::object& convention, const py::object& hold, const py::object& weights,
                   const py::object& byGiven, const py::object& threadsGiven, const py::object& diodesGiven,
                   const py::object& constantsGiven) {
  const Weights weighting = WeightsOf(weights);
  const int diodes = DiodesOf(diodesGiven);
  const PhysicalConstants constants = ConstantsOf(constantsGiven);
  const unsigned threads = ThreadCount(threadsGiven, "one per core");
  const std::string by = TextArgument("by", byGiven, "the name of the column that tells the curves apart");
  const CellParameters defaults = DefaultCell();
  const std::optional<double> area = Given("S", S), temperature = Given("T", T), cellsInSeries = Given("Ns", Ns);
  const SharedCell cell{area.value_or(defaults.S), temperature.value_or(defaults.T), cellsInSeries.value_or(1)};
  std::vector<std::string> keywordsGiven;
  if (area) keywordsGiven.push_back("S");
  if (temperature) keywordsGiven.push_back("T");
  if (cellsInSeries) keywordsGiven.push_back("Ns");
  const HeldParameters held = HeldOf(hold);
  const std::optional<CurrentConvention> sign = ConventionOf("fit_many", convention);
  py::object index = py::none();
  if (!IsDataFrame(curves) && !py::isinstance<py::iterable>(curves)) {
    throw py::type_error("curves must be a list of (V, I) pairs or a DataFrame, not " + TypeName(curves));
  }
  const std::vector<ManyCurve> read =
      IsDataFrame(curves) ? DataFrameCurves(curves, by, sign, cell, keywordsGiven, index)
                          : PairCurves(py::reinterpret_borrow<py::iterable>(curves), sign, cell);
  std::vector<OutputRecord> rows(read.size());
  std::vector<std::string> errors(read.size()), conventions(read.size());
  std::vector<std::vector<std::string>> warnings(read.size());
  const unsigned workers = WorkerCount(threads, read.size(), 1);
  ForEachBlock(read.size(), 1, workers, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const ManyCurve& curve = read[i];
      rows[i] = EmptyFitRow(diodes);
      errors[i] = curve.Error;
      if (!errors[i].empty()) {
        const OutputRecord measured = MeasuredFigureRow({});
        rows[i].insert(rows[i].end(), measured.begin(), measured.end());
        continue;
      }
      conventions[i] = ConventionName(curve.Read.Convention);
      try {
        const CheckedFit fit = FitMeasuredCurve(curve.Read.Points, curve.S, curve.T, curve.Ns, held, weighting, diodes, constants);
        rows[i] = FitRow(fit.Result);
        warnings[i] = fit.Warnings;
      } catch (const Exception& error) {
        errors[i] = ShownMessage(error);
      }
      const OutputRecord measured = MeasuredFigureRow(ComputeMeasuredFigures(curve.Read.Points, curve.S, std::nullopt));
      rows[i].insert(rows[i].end(), measured.begin(), measured.end());
    }
  });
  std::set<std::string> warned;
  for (const std::vector<std::string>& curveWarnings : warnings) {
    for (const std::string& warning : curveWarnings) {
      if (!warned.insert(warning).second) continue;
      if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
    }
  }
  py::dict columns = ManyColumns(rows, conventions, errors, diodes);
  if (index.is_none()) return std::move(columns);
  return py::module_::import("pandas").attr("DataFrame")(columns, "index"_a = index);
}

}  // namespace

void BindFit(py::module_& module) {
  const CellParameters d = DefaultCell();
  DefineInPythonsWords(module, "fit", &Fit, "V"_a, "I"_a, py::kw_only(), "S"_a = d.S, "T"_a = d.T, "Ns"_a = 1,
             "convention"_a = "auto", "hold"_a = py::dict(), "weights"_a = "absolute", "diodes"_a = 1,
             "constants"_a = "tool",
             R"(The single-diode cell that best reproduces a measured curve.

V (V) and I (A) are the measured points, in any order; convention tells how I
is counted: "auto" (the default) from the curve's trend, as ivcurve-cli does,
"forward" as the model counts it (a lit cell carries negative current),
"generated" as curve tracers do (positive). S (cm^2) and T (K) are the
cell's area and temperature, Ns the cells in series of a module (each of area
S; n is then per cell), numbers or field texts; Jph, Rs, Rsh, n and Jo are
fitted, by least squares on the exact current, without any starting guess, but
for those that hold gives by name, which keep its values
(hold={"n": 1.3, "Rsh": float("inf")}). diodes=2 fits a second diode too
(Jo2 and n2, both idealities kept within 1 to 2; hold={"n2": 2} fixes n2),
from several starts. constants names k and q of the thermal voltage n*k*T/q:
'tool' (the default, k = 1.381e-23 J/K, q = 1.602e-19 C, the window's) or
'codata' (k = 1.380649e-23 J/K, q = 1.602176634e-19 C), whose n other cell
models take (exact_current(V, **fit["cell"], constants="codata") draws such
a fit's curve). weights scales each residual:
"absolute" (the default, in A), "relative" (over the measured current) or
"log" (the logarithm of the model's over the measured current), the latter two
for dark curves over decades; they need measured currents other than zero. A
fit that misses the curve by more than 2 % of its current (of each point's own
current under relative or log weights) raises FitError, naming what to check.

Returns a dict: cell, the seven parameters by field name (ready for
exact_current(V, **fit["cell"])); RMSE (A) of the exact current at the
measured voltages; weights and RMSE_weighted, the root mean square of the
weighted residuals (RMSE itself for absolute weights); model, "single-diode"
or "two-diode" (whose cell and ci95 add Jo2 and n2);
stop, why the search stopped ("gain-below-noise", "step-too-small",
"exact-fit", "no-downhill-step" or "iteration-limit", the last one not
converged); ci95, the 95 % confidence interval (low, high) of each fitted
parameter (NaN when there are no more points than parameters); and notes, for
each parameter the data do not determine, why (its estimate and interval are
still given), "held at the value given" for a held one (interval NaN), and
under "model" what the residuals say about the model as a whole; convention,
how I was read; and measured, the measured curve's own figures from the data by
local fits: Isc (A, generated), Voc (V), Pmax (W), Vmp (V), Imp (A), FF and Jsc
(A/cm^2), NaN where the curve does not reach them, and missing, the reasons.
Raises ivcurve.FitError when no single-diode cell reproduces the curve, for S
or T not positive, or for fewer than five distinct voltages.)");

  DefineInPythonsWords(module, "fit_many", &FitMany, "curves"_a, py::kw_only(), "S"_a = py::none(), "T"_a = py::none(),
             "Ns"_a = py::none(), "convention"_a = "auto", "hold"_a = py::dict(), "weights"_a = "absolute", "by"_a = "curve",
             "threads"_a = 0, "diodes"_a = 1, "constants"_a = "tool",
             R"(fit() of many measured curves at once, shared among the cores.

curves is a list of (V, I) pairs of arrays, one per curve, or a pandas
DataFrame of columns V, I and the column named by `by` (default "curve") whose
value tells which curve a point belongs to; its columns S, T and Ns, where it
has them, give each curve its own (one value per curve), and any other column
is refused, as is a row whose `by` value is NaN or None. S, T, Ns, convention,
hold, weights, diodes and constants are fit()'s, the same for every curve (S, T and Ns default to
fit()'s where no column gives them; a keyword and a column of one name are
refused). The curves are fitted on `threads` threads
(0, the default: one per core, never more than there are curves) with the GIL
released.

Returns one row per curve, in the order given (for a DataFrame, the order in
which each curve first appears): a dict of arrays for a list, a DataFrame
indexed by the curve's value for a DataFrame. The columns:
  S, Jph, Rs, Rsh, n, T, Jo, Ns: the fitted cell, as fit()'s cell, then Jo2
    and n2 with diodes=2;
  RMSE: of the exact current, in A;
  Jph_ci95_low, Jph_ci95_high, ... Jo_ci95_high: the 95 % interval of each
    fitted parameter (NaN for a held one), then n2's and Jo2's with diodes=2;
  notes: "Rsh: the shunt current at open circuit is below the noise; ...",
    "" when the data determine every parameter;
  stop: why the search stopped, as fit()'s;
  measured_Isc ... measured_Jsc: fit()'s measured figures;
  convention: how the curve's current was read ("" where it was not);
  error: "" for a curve that fitted, else the message fit() would raise (a
    curve that is not a (V, I) pair of one length, or that no cell
    reproduces), its fitted numbers NaN.
A bad curve never fails the others. fit()'s warnings are issued once each.)");
}

}  // namespace ivcurve::python
