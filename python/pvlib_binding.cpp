// The element-wise solvers, module models and datasheet fits under
// ivcurve.compat: flat float64 arrays of one length in, arrays out, with the
// GIL released. ivcurve/compat.py broadcasts pvlib's arguments into them and
// shapes the results as pvlib does.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/exact_curve.h"
#include "core/exact_fast_current.h"
#include "core/exact_points.h"
#include "module/bishop_cell.h"
#include "module/datasheet_fit.h"
#include "module/module_inputs.h"
#include "module/reference_conditions.h"
#include "python/bindings.h"
#include "python/call_arguments.h"
#include "python/parallel_cells.h"
#include "python/value_kinds.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;
using pvmodule::ModuleCell;

// Columns of one length, read without the GIL.
class Columns {
 public:
  explicit Columns(const std::vector<Column>& columns) : columns_(columns) {
    count_ = columns.empty() ? 0 : static_cast<std::size_t>(columns[0].size());
    for (const Column& c : columns) {
      if (static_cast<std::size_t>(c.size()) != count_) throw py::value_error("the columns differ in length");
      data_.push_back(c.data());
    }
  }
  std::size_t Count() const { return count_; }
  double operator()(std::size_t column, std::size_t i) const { return data_[column][i]; }
  // The five single-diode parameters from column first on.
  ModuleCell Cell(std::size_t first, std::size_t i) const {
    return ModuleCell{data_[first][i], data_[first + 1][i], data_[first + 2][i], data_[first + 3][i],
                      data_[first + 4][i]};
  }
  bool SameCell(std::size_t first, std::size_t i, std::size_t j) const {
    for (std::size_t c = first; c < first + 5; ++c) {
      if (data_[c][i] != data_[c][j]) return false;
    }
    return true;
  }

 private:
  std::vector<Column> columns_;
  std::vector<const double*> data_;
  std::size_t count_ = 0;
};

// count new arrays and their data.
template <std::size_t N>
struct Results {
  std::array<py::array_t<double>, N> Arrays;
  std::array<double*, N> Out;
  explicit Results(std::size_t count) {
    for (std::size_t k = 0; k < N; ++k) {
      Arrays[k] = py::array_t<double>(static_cast<py::ssize_t>(count));
      Out[k] = Arrays[k].mutable_data();
    }
  }
  py::tuple Tuple() const {
    py::tuple t(N);
    for (std::size_t k = 0; k < N; ++k) t[k] = Arrays[k];
    return t;
  }
};

// Elements between two looks for Ctrl-C: some milliseconds of work.
constexpr std::size_t ElementsPerBlock = 4096;

// Runs body(i) for every element in order on one thread (pvlib's functions
// run on one core; a run of one cell is solved at its first element, past its
// block's end), with the GIL released and Ctrl-C heard between blocks; an
// error is raised again with the GIL.
template <typename Body>
void ForEachElement(std::size_t count, const Body& body) {
  ForEachBlock(count, ElementsPerBlock, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) body(i);
  });
}

py::tuple SingleDiodeFigures(const std::vector<Column>& columns) {
  const Columns in(columns);
  Results<7> r(in.Count());
  ForEachElement(in.Count(), [&](std::size_t i) {
    const ExactFigures f = ComputeExactFigures(pvmodule::ExactCellOf(in.Cell(0, i)));
    const std::array<double, 7> values = {f.Isc, f.Voc, f.Imp, f.Vmp, f.Pmax, f.Ix, f.Ixx};
    for (std::size_t k = 0; k < 7; ++k) r.Out[k][i] = values[k];
  });
  return r.Tuple();
}

// The cells of elements [begin, end), each run of one cell in a row worked
// out once, into cells (one per run) and pointers (one per element).
void CellsOf(const Columns& in, std::size_t begin, std::size_t end, std::vector<exact::FastCell>& cells,
             std::vector<const exact::FastCell*>& pointers) {
  cells.clear();
  pointers.clear();
  cells.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (i == begin || !in.SameCell(1, i, i - 1)) cells.emplace_back(pvmodule::ExactCellOf(in.Cell(1, i)));
    pointers.push_back(&cells.back());
  }
}

// Elements certified at a time: the cells of a block stay in the cache.
constexpr std::size_t CertifiedBlock = 1024;

// The quantity of column 0's arguments at every element, certified a block
// at a time (exact_points.h); an uncertain point takes the exact solver's
// other paths, alone, and gives the same result as they would. Each argument
// is checked finite and named as pvlib names it; the model's forward currents
// are pvlib's generated ones with the other sign: arguments in and results out
// are multiplied by their signs.
template <typename Certify, typename Alone>
py::array_t<double> CertifiedElements(const std::vector<Column>& columns, const char* name, double argumentSign,
                                      double resultSign, Certify certify, Alone alone) {
  const Columns in(columns);
  Results<1> r(in.Count());
  ForEachBlock(in.Count(), CertifiedBlock, 1, [&](std::size_t begin, std::size_t end) {
    std::vector<exact::FastCell> cells;
    std::vector<const exact::FastCell*> pointers;
    std::vector<double> arguments;
    std::vector<exact::CertifiedPoint> points(end - begin);
    CellsOf(in, begin, end, cells, pointers);
    for (std::size_t k = begin; k < end; ++k) {
      exact::Require(std::isfinite(in(0, k)), name, in(0, k));
      arguments.push_back(argumentSign * in(0, k));
    }
    certify(pointers.data(), arguments.data(), arguments.size(), points.data());
    for (std::size_t k = 0; k < points.size(); ++k) {
      r.Out[0][begin + k] = resultSign * (points[k].Certain ? points[k].Rounded : alone(*pointers[k], arguments[k]));
    }
  });
  return r.Arrays[0];
}

// Generated currents at the voltages of column 0.
py::array_t<double> SingleDiodeCurrents(const std::vector<Column>& columns) {
  return CertifiedElements(columns, "voltage", 1, -1, exact::CertifyCurrents, [](const exact::FastCell& cell, double V) {
    return exact::SolvedCurrent(cell, V, std::nullopt).Current;
  });
}

// The voltage at generated current I, or EInvalidParameter naming the
// current as given where no voltage carries it.
double VoltageAtGenerated(const exact::FastCell& cell, double I) {
  try {
    return ExactVoltage(cell, -I);
  } catch (const EInvalidParameter& error) {
    if (error.Details().Name != "I") throw;
    exact::Require(false, "current", I);
    throw;
  }
}

// Voltages at the generated currents of column 0.
py::array_t<double> SingleDiodeVoltages(const std::vector<Column>& columns) {
  return CertifiedElements(columns, "current", -1, 1, exact::CertifyVoltages,
                           [](const exact::FastCell& cell, double I) { return VoltageAtGenerated(cell, -I); });
}

// The Bishop cell of columns first..first+9: the five parameters, then
// d2mutau, NsVbi and the three of the breakdown.
exact::Cell BishopCellOf(const Columns& in, std::size_t first, std::size_t i) {
  return pvmodule::BishopCellOf(in(first, i), in(first + 1, i), in(first + 2, i), in(first + 3, i), in(first + 4, i),
                                in(first + 5, i), in(first + 6, i), in(first + 7, i), in(first + 8, i),
                                in(first + 9, i));
}

// pvlib's bishop88 with gradients, in its order.
py::tuple BishopPoints(const std::vector<Column>& columns) {
  const Columns in(columns);
  Results<8> r(in.Count());
  ForEachElement(in.Count(), [&](std::size_t i) {
    const pvmodule::BishopPoint p = pvmodule::BishopAt(BishopCellOf(in, 1, i), in(0, i));
    const std::array<exact::Real, 8> values = {p.Current,      p.Voltage,            p.Power,      p.CurrentSlope,
                                               p.VoltageSlope, p.CurrentOverVoltage, p.PowerSlope, p.PowerCurvature};
    for (std::size_t k = 0; k < 8; ++k) r.Out[k][i] = exact::Narrowed(values[k]);
  });
  return r.Tuple();
}

py::array_t<double> BishopCurrents(const std::vector<Column>& columns) {
  const Columns in(columns);
  Results<1> r(in.Count());
  ForEachElement(in.Count(), [&](std::size_t i) { r.Out[0][i] = -ExactCurrent(BishopCellOf(in, 1, i), in(0, i)); });
  return r.Arrays[0];
}

py::array_t<double> BishopVoltages(const std::vector<Column>& columns) {
  const Columns in(columns);
  Results<1> r(in.Count());
  ForEachElement(in.Count(), [&](std::size_t i) {
    r.Out[0][i] = VoltageAtGenerated(exact::FastCell(BishopCellOf(in, 1, i)), in(0, i));
  });
  return r.Arrays[0];
}

py::tuple BishopPowerPoints(const std::vector<Column>& columns) {
  const Columns in(columns);
  Results<3> r(in.Count());
  ForEachElement(in.Count(), [&](std::size_t i) {
    const ExactFigures f = ComputeExactFigures(BishopCellOf(in, 0, i));
    r.Out[0][i] = f.Imp;
    r.Out[1][i] = f.Vmp;
    r.Out[2][i] = f.Pmax;
  });
  return r.Tuple();
}

void Store(const Results<5>& r, std::size_t i, const ModuleCell& c) {
  r.Out[0][i] = c.Photocurrent;
  r.Out[1][i] = c.SaturationCurrent;
  r.Out[2][i] = c.SeriesResistance;
  r.Out[3][i] = c.ShuntResistance;
  r.Out[4][i] = c.NNsVth;
}

// Columns: irradiance, temperature, alpha_sc, a_ref, I_L_ref, I_o_ref,
// R_sh_ref, R_s, Adjust, EgRef, dEgdT, irrad_ref, temp_ref.
py::tuple DeSotoCells(const std::vector<Column>& columns) {
  const Columns in(columns);
  Results<5> r(in.Count());
  ForEachElement(in.Count(), [&](std::size_t i) {
    const pvmodule::DeSotoReference ref{in(2, i), in(3, i), in(4, i), in(5, i), in(6, i), in(7, i),
                                        in(8, i), in(9, i), in(10, i), in(11, i), in(12, i)};
    Store(r, i, pvmodule::DeSotoCell(ref, in(0, i), in(1, i)));
  });
  return r.Tuple();
}

// Columns: irradiance, temperature, alpha_sc, gamma_ref, mu_gamma, I_L_ref,
// I_o_ref, R_sh_ref, R_sh_0, R_s, cells_in_series, R_sh_exp, EgRef,
// irrad_ref, temp_ref.
py::tuple PvsystCells(const std::vector<Column>& columns) {
  const Columns in(columns);
  Results<5> r(in.Count());
  ForEachElement(in.Count(), [&](std::size_t i) {
    const pvmodule::PvsystReference ref{in(2, i),  in(3, i),  in(4, i),  in(5, i),  in(6, i),
                                        in(7, i),  in(8, i),  in(9, i),  in(10, i), in(11, i),
                                        in(12, i), in(13, i), in(14, i)};
    Store(r, i, pvmodule::PvsystCell(ref, in(0, i), in(1, i)));
  });
  return r.Tuple();
}

py::dict ReferenceDict(const pvmodule::DeSotoReference& r, bool withAdjust) {
  py::dict d("I_L_ref"_a = r.ILRef, "I_o_ref"_a = r.IoRef, "R_s"_a = r.Rs, "R_sh_ref"_a = r.RshRef,
             "a_ref"_a = r.ARef, "alpha_sc"_a = r.AlphaSc);
  if (withAdjust) d["Adjust"] = r.Adjust;
  d["EgRef"] = r.EgRef;
  d["dEgdT"] = r.DEgDT;
  d["irrad_ref"] = r.IrradRef;
  d["temp_ref"] = r.TempRef;
  return d;
}

pvmodule::Datasheet SheetOf(double v_mp, double i_mp, double v_oc, double i_sc, double alpha_sc, double beta_voc,
                            double cells_in_series, double gamma_pmp, double EgRef, double dEgdT, double temp_ref,
                            double irrad_ref) {
  return pvmodule::Datasheet{v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc, cells_in_series, gamma_pmp, EgRef,
                             dEgdT, temp_ref, irrad_ref};
}

// A module of one of the models' values at an irradiance and temperature, as
// a dict of its report.
py::dict ModuleCellOf(const py::object& modelGiven, const py::object& irradianceGiven,
                      const py::object& temperatureGiven, const py::kwargs& values) {
  std::string names;
  for (const auto& row : pvmodule::ModuleModelRows) names += (names.empty() ? "" : ", ") + std::string(row.Name);
  const std::string model = TextArgument("model", modelGiven, "one of " + names);
  const double effectiveIrradiance = NumberArgument("effective_irradiance", irradianceGiven);
  const double cellTemperature = NumberArgument("temp_cell", temperatureGiven);
  const std::optional<pvmodule::ModuleModel> road = pvmodule::FindModuleModel(model);
  if (!road) throw py::value_error("model must be one of " + names + ", not '" + model + "'");
  pvmodule::ModuleValues given;
  for (const auto& [key, value] : values) {
    const std::string name = py::str(key);
    const std::optional<std::size_t> row = pvmodule::FindModuleValue(name);
    if (!row) throw py::type_error("module_cell() got an unexpected keyword argument '" + name + "'");
    given[*row] = NumberArgument(name, value);
  }
  pvmodule::NamedValues report;
  {
    py::gil_scoped_release released;
    report = pvmodule::ModuleReport(*road, pvmodule::ModuleCellOf(*road, given, effectiveIrradiance, cellTemperature));
  }
  py::dict d;
  for (const auto& [name, value] : report) d[py::str(std::string(name))] = value;
  return d;
}

}  // namespace

void BindPvlibSolvers(py::module_& module) {
  DefineInPythonsWords(module, "module_cell", &ModuleCellOf, "model"_a, "effective_irradiance"_a = pvmodule::ReferenceIrradiance,
             "temp_cell"_a = pvmodule::ReferenceTemperature,
             R"(module_cell(model, effective_irradiance=1000, temp_cell=25, **values)

A module at an effective irradiance (W/m2) and cell temperature (degC), from
its reference parameters or its datasheet. model is 'desoto', 'cec', 'pvsyst',
'datasheet' (fitted to De Soto's model) or 'datasheet-cec' (with gamma_pmp,
fitted to the CEC model); values are the model's by pvlib's names (I_L_ref,
I_o_ref, R_s, R_sh_ref, a_ref, alpha_sc, Adjust, gamma_ref, mu_gamma, R_sh_0,
R_sh_exp, cells_in_series, v_mp, i_mp, v_oc, i_sc, beta_voc, gamma_pmp,
EgRef, dEgdT, irrad_ref, temp_ref).

Returns a dict of floats: a datasheet's fitted I_L_ref, I_o_ref, R_s,
R_sh_ref, a_ref (and Adjust), then the cell (photocurrent,
saturation_current, resistance_series, resistance_shunt, nNsVth) and its exact
figures (i_sc, v_oc, i_mp, v_mp, p_mp, i_x, i_xx; generated currents,
positive). Raises ModuleValuesError for a value the model does not take or
needs, InvalidParameterError for a value out of its domain, DatasheetError
(a RuntimeError) naming the equation a datasheet cannot meet.)");
  module.def("_single_diode_figures", &SingleDiodeFigures,
             "i_sc, v_oc, i_mp, v_mp, p_mp, i_x, i_xx of flat columns IL, I0, Rs, Rsh, nNsVth.");
  module.def("_single_diode_currents", &SingleDiodeCurrents,
             "Generated currents at columns V, IL, I0, Rs, Rsh, nNsVth.");
  module.def("_single_diode_voltages", &SingleDiodeVoltages,
             "Voltages at columns I (generated), IL, I0, Rs, Rsh, nNsVth.");
  module.def("_bishop_points", &BishopPoints, "bishop88 with gradients at columns vd and the ten of the cell.");
  module.def("_bishop_currents", &BishopCurrents, "Generated currents at columns V and the ten of the cell.");
  module.def("_bishop_voltages", &BishopVoltages, "Voltages at columns I and the ten of the cell.");
  module.def("_bishop_power_points", &BishopPowerPoints, "i_mp, v_mp, p_mp of columns, the ten of the cell.");
  module.def("_desoto_cells", &DeSotoCells, "The five parameters of the De Soto (CEC) model's columns.");
  module.def("_pvsyst_cells", &PvsystCells, "The five parameters of the PVsyst model's columns.");
  module.def(
      "_fit_desoto",
      [](double v_mp, double i_mp, double v_oc, double i_sc, double alpha_sc, double beta_voc, double cells_in_series,
         double EgRef, double dEgdT, double temp_ref, double irrad_ref) {
        const auto sheet = SheetOf(v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc, cells_in_series,
                                   std::numeric_limits<double>::quiet_NaN(), EgRef, dEgdT, temp_ref, irrad_ref);
        pvmodule::DeSotoReference r;
        {
          py::gil_scoped_release released;
          r = pvmodule::FitDeSoto(sheet);
        }
        return ReferenceDict(r, false);
      },
      "The De Soto fit of a datasheet, as a dict of pvlib's names.");
  module.def(
      "_fit_cec",
      [](double v_mp, double i_mp, double v_oc, double i_sc, double alpha_sc, double beta_voc, double gamma_pmp,
         double cells_in_series, double EgRef, double dEgdT, double temp_ref, double irrad_ref) {
        const auto sheet = SheetOf(v_mp, i_mp, v_oc, i_sc, alpha_sc, beta_voc, cells_in_series, gamma_pmp, EgRef,
                                   dEgdT, temp_ref, irrad_ref);
        pvmodule::DeSotoReference r;
        {
          py::gil_scoped_release released;
          r = pvmodule::FitCec(sheet);
        }
        return ReferenceDict(r, true);
      },
      "The CEC fit of a datasheet, as a dict of pvlib's names.");
}

}  // namespace ivcurve::python
