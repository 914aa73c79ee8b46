#include <pybind11/numpy.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "python/bindings.h"
#include "python/call_arguments.h"
#include "python/current_convention.h"
#include "python/value_kinds.h"
#include "run/measured_curve.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

constexpr const char* ScanColumn = "scan";

// A column as columns= names it: a name, or a position from 0 as Python counts.
std::string ColumnText(const py::handle& column) {
  if (py::isinstance<py::str>(column)) return py::str(column);
  // Any integer, numpy's too, as its digits: the reader tells one past the
  // file's columns, however large.
  if (py::isinstance(column, py::module_::import("numbers").attr("Integral")) && !py::isinstance<py::bool_>(column)) {
    const std::string digits = py::str(py::int_(py::reinterpret_borrow<py::object>(column)));
    if (digits.front() == '-') throw py::value_error("columns counts from 0, not " + digits);
    return digits;
  }
  throw py::type_error("columns takes a (voltage, current) pair of column names or positions from 0");
}

std::optional<ColumnChoice> ColumnsOf(const py::object& columns) {
  if (columns.is_none()) return std::nullopt;
  if (!py::isinstance<py::sequence>(columns) || py::isinstance<py::str>(columns) || py::len(columns) != 2) {
    throw py::type_error("columns takes a (voltage, current) pair of column names or positions from 0");
  }
  const py::sequence pair = py::reinterpret_borrow<py::sequence>(columns);
  return ColumnChoice{ColumnText(pair[0]), ColumnText(pair[1])};
}

py::dict MetadataOf(const MeasuredCurves& curves) {
  py::dict metadata;
  py::dict lines;
  const auto put = [&](const char* name, const std::optional<MetadataValue>& value) {
    if (!value) return;
    metadata[name] = value->Value;
    lines[name] = "line " + std::to_string(value->Line) + ": " + value->Text;
  };
  put("S", curves.Metadata.Area);
  put("T", curves.Metadata.Temperature);
  put("irradiance", curves.Metadata.Irradiance);
  metadata["lines"] = lines;
  return metadata;
}

py::object ReadCurve(const py::object& pathLike, const py::object& columns, const py::object& by,
                     const py::object& convention, const py::object& area) {
  // A str, bytes or os.PathLike, as the system names the file.
  const std::string path = py::module_::import("os").attr("fsencode")(pathLike).cast<std::string>();
  MeasuredCurveRequest request;
  request.File.FrontEnd = RequestFrontEnd::Python;
  request.File.Columns = ColumnsOf(columns);
  if (!by.is_none()) request.File.By = py::str(by).cast<std::string>();
  request.Current = ConventionOf("read_curve", convention);
  if (!area.is_none()) {
    const double S = NumberArgument("S", area);
    if (!(std::isfinite(S) && S > 0)) {
      throw py::value_error("read_curve: S is the cell area in cm2 and must be positive, not " +
                            py::repr(area).cast<std::string>());
    }
    request.File.S = S;
  }
  std::filebuf file;
  if (!file.open(path, std::ios::in | std::ios::binary)) {
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
  }
  MeasuredCurves curves;
  int readError = 0;
  {
    const py::gil_scoped_release released;
    try {
      curves = ReadMeasuredCurves(file, request);
    } catch (const std::ios_base::failure&) {
      // The stream says only that a read failed (a folder, a bad disk); the
      // system's errno says why.
      readError = errno != 0 ? errno : EIO;
    }
  }
  if (readError != 0) {
    errno = readError;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
  }
  std::size_t count = 0;
  for (const MeasuredCurve& curve : curves.Curves) count += curve.Points.size();
  py::array_t<double> V(static_cast<py::ssize_t>(count)), I(static_cast<py::ssize_t>(count));
  py::list scans, conventions, warnings;
  double* v = V.mutable_data();
  double* i = I.mutable_data();
  for (const MeasuredCurve& curve : curves.Curves) {
    for (const SweepSample& point : curve.Points) {
      *v++ = point.V;
      *i++ = point.I;
      if (curves.Curves.size() > 1) scans.append(curve.Scan);
    }
    conventions.append(curve.Convention == CurrentConvention::Generated ? "generated" : "forward");
    for (const std::string& warning : curve.Warnings) warnings.append(warning);
  }
  for (const std::string& warning : curves.Warnings) warnings.append(warning);
  py::dict data;
  data["V"] = V;
  data["I"] = I;
  if (curves.Curves.size() > 1) data[ScanColumn] = scans;
  const py::object frame = py::module_::import("pandas").attr("DataFrame")(data);
  py::dict metadata = MetadataOf(curves);
  metadata["convention"] = conventions;
  metadata["warnings"] = warnings;
  py::list notes;
  for (const std::string& note : curves.Notes) notes.append(note);
  metadata["notes"] = notes;
  frame.attr("attrs")["metadata"] = metadata;
  return frame;
}

}  // namespace

void BindReadCurve(py::module_& module) {
  DefineInPythonsWords(module, "read_curve", &ReadCurve, "path"_a, "columns"_a = py::none(), "by"_a = py::none(),
             py::kw_only(), "convention"_a = "auto", "S"_a = py::none(),
             R"(The measured curve of a file as instruments, lab programs and ivcurve-cli --samples write it.

path is a str, bytes or os.PathLike. The file is read as ivcurve-cli --fit reads it: the header found below lines of
metadata, the columns named as source-meters, analysers and spreadsheets name
them, missing readings dropped (each dropped row counted among the warnings),
lines of text after the data ending it. columns picks the voltage and the current
column, by name or by position from 0, where the header does not tell them; by
names the column of scans (by default one named Scan, Direction or Sweep; a
voltage that turns back also starts another scan). convention tells how the file
counts its current: "auto" (from each curve's trend), "forward" or "generated".
S (cm^2), where given, turns a current density column into a current in place of
the area the file gives.

Returns a pandas DataFrame of V (V) and I (A, forward: negative for a lit
cell), and "scan" for a file of several scans, the points in the file's order.
Its attrs["metadata"] is a dict: S (cm^2), T (K) and irradiance (W/m^2) where
lines above the header give them, "lines" (the line each was read from),
"convention" (how each scan's current was read), "warnings" and "notes".
Raises ivcurve.CurveFileError naming the line for a file that holds no curve,
and OSError for a file that cannot be opened.)");
}

}  // namespace ivcurve::python
