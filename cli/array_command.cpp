/*
 * Reads a CSV table of cells, solves the array they form and prints its figures or its curve.
 * RunArrayCommand drives it: ReadArrayCsv turns the text into an ArrayTable, an ArraySolver built
 * from the table and the bypass gives the figures, and the printer chosen by --format writes them.
 * With --samples the curve is printed instead, and with --plot a picture is drawn before the
 * figures are printed. Mistakes in the table travel as ArrayTableError, which gains the source's
 * name in ReadArrayCsv.
 */
#include "cli/array_command.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "array/array_figures.h"
#include "batch/batch_input.h"
#include "io/csv.h"
#include "io/curve_csv.h"
#include "io/json_text.h"
#include "io/output_record.h"
#include "io/decimal_number.h"

namespace ivcurve::cli {
namespace {

// --samples without a voltage range: the curve from 0 to Voc in this many steps.
constexpr int DefaultCurveSteps = 200;
constexpr std::string_view InfinityText = "inf";  // a cell without shunt: Rsh inf

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

double ReadTableNumber(const std::string& text, const std::string& row, const std::string& column) {
  if (text == InfinityText) return std::numeric_limits<double>::infinity();
  const std::optional<double> number = ReadDecimalNumber(text);
  if (!number) throw array::ArrayTableError(row + ", column '" + column + "': " + Quoted(text) + " is not a number");
  return *number;
}

std::string Number(double value) { return RoundTripNumberText(value); }

// Ties a figure's printed name to its member, so that the lines, the CSV and the JSON take the
// same names in the same order from FigureFields.
struct FigureField {
  const char* Name;
  double array::ArrayFigures::*Member;
};

constexpr FigureField FigureFields[] = {
    {"Isc", &array::ArrayFigures::Isc},   {"Voc", &array::ArrayFigures::Voc}, {"Pmax", &array::ArrayFigures::Pmax},
    {"Vmp", &array::ArrayFigures::Vmp},   {"Imp", &array::ArrayFigures::Imp}, {"FF", &array::ArrayFigures::FF},
};

// The cell that absorbs the most power at the operating point: the hot spot.
std::size_t HottestCell(const array::OperatingPoint& at) {
  // Starts at cell 0 and moves on a strictly larger value, so the first of equal cells is kept.
  // The callers index with the result, so there must be at least one cell.
  std::size_t hottest = 0;
  for (std::size_t i = 1; i < at.Cells.size(); ++i) {
    if (at.Cells[i].Dissipated > at.Cells[hottest].Dissipated) hottest = i;
  }
  return hottest;
}

void PrintLines(const array::ArrayFigures& f, const array::OperatingPoint& at, const array::ArrayTable& table,
                std::ostream& out) {
  std::string text;
  for (const FigureField& field : FigureFields) {
    text += std::string(field.Name) + ' ' + ValueText(f.*field.Member, {true, '.'}) + '\n';
  }
  for (const array::PowerMaximum& m : f.Maxima) {
    text += "maximum V " + Number(m.V) + " Imp " + Number(m.Imp) + " P " + Number(m.P) + '\n';
  }
  for (const array::SubstringPoint& s : at.Substrings) {
    text += "substring " + std::to_string(s.String) + ' ' + std::to_string(s.Module) + ' ' +
            std::to_string(s.Substring) + " V " + Number(s.V) + (s.Bypassed ? " bypassed" : "") + '\n';
  }
  // The index serves both at.Cells and table.RowNames, which must therefore be in the same order.
  const std::size_t hot = HottestCell(at);
  text += "hottest " + table.RowNames[hot] + " V " + Number(at.Cells[hot].V) + " I " + Number(at.Cells[hot].I) +
          " dissipates " + Number(at.Cells[hot].Dissipated) + '\n';
  out << text;
}

void PrintCsv(const array::ArrayFigures& f, std::ostream& out) {
  OutputRecord record;
  for (const FigureField& field : FigureFields) record.push_back({field.Name, f.*field.Member});
  // The single row holds the number of maxima; the lines and the JSON list them one by one.
  record.push_back({"maxima", static_cast<std::int64_t>(f.Maxima.size())});
  std::string text;
  std::vector<std::string_view> names;
  for (const OutputField& field : record) names.push_back(field.Name);
  AppendCsvHeader(text, names);
  AppendCsvLine(text, record, {true, '.'});
  out << text;
}

template <typename Item, typename Write>
std::string JsonList(const std::vector<Item>& items, const Write& write) {
  std::string text = "[";
  // The comma goes before each item but the first, so an empty vector gives "[]" and no comma
  // trails. write also gets the index, which the cells need to find their row names.
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + write(items[i], i);
  return text + "]";
}

void PrintJson(const array::ArrayFigures& f, const array::OperatingPoint& at, const array::ArrayTable& table,
               std::ostream& out) {
  std::string text = "{";
  for (const FigureField& field : FigureFields) {
    // Each figure may end in a comma because "maxima" follows in any case.
    text += JsonString(field.Name) + ":" + JsonNumber(f.*field.Member) + ",";
  }
  text += "\"maxima\":" + JsonList(f.Maxima, [](const array::PowerMaximum& m, std::size_t) {
    return "{\"V\":" + JsonNumber(m.V) + ",\"Imp\":" + JsonNumber(m.Imp) + ",\"P\":" + JsonNumber(m.P) + "}";
  });
  text += ",\"strings\":" + JsonList(at.Strings, [](const array::StringPoint& s, std::size_t) {
    return "{\"string\":" + std::to_string(s.String) + ",\"V\":" + JsonNumber(s.V) + ",\"I\":" + JsonNumber(s.I) + "}";
  });
  text += ",\"modules\":" + JsonList(at.Modules, [](const array::ModulePoint& m, std::size_t) {
    return "{\"string\":" + std::to_string(m.String) + ",\"module\":" + std::to_string(m.Module) +
           ",\"V\":" + JsonNumber(m.V) + ",\"I\":" + JsonNumber(m.I) + "}";
  });
  text += ",\"substrings\":" + JsonList(at.Substrings, [](const array::SubstringPoint& s, std::size_t) {
    return "{\"string\":" + std::to_string(s.String) + ",\"module\":" + std::to_string(s.Module) +
           ",\"substring\":" + std::to_string(s.Substring) + ",\"V\":" + JsonNumber(s.V) +
           ",\"cell_current\":" + JsonNumber(s.CellCurrent) + ",\"bypass_current\":" + JsonNumber(s.BypassCurrent) +
           ",\"bypassed\":" + (s.Bypassed ? "true" : "false") + "}";
  });
  text += ",\"cells\":" + JsonList(at.Cells, [&](const array::CellPoint& c, std::size_t i) {
    return "{\"row\":" + JsonString(table.RowNames[i]) + ",\"V\":" + JsonNumber(c.V) + ",\"I\":" + JsonNumber(c.I) +
           ",\"dissipated\":" + JsonNumber(c.Dissipated) + "}";
  });
  out << text << "}\n";
}

std::vector<double> CurveVoltages(const CommandLine& line, double voc) {
  // One of the three voltage options is enough to set RangeGiven, and the others then keep their
  // defaults: --V-stop=30 alone starts at -0.2 in steps of 0.001, not at 0 in steps of Voc/200.
  if (line.RangeGiven) return SweepVoltages(line.Tool.Range);
  std::vector<double> voltages;
  // Gives 201 voltages, both ends included: for voc = 0.6 they are 0, 0.003 and so on up to 0.6.
  for (int i = 0; i <= DefaultCurveSteps; ++i) voltages.push_back(voc * i / DefaultCurveSteps);
  return voltages;
}

array::ArrayTable ReadArrayRows(std::streambuf& buffer) {
  CsvReader reader(buffer);
  const std::optional<CsvRecord> header = reader.Next();
  if (!header) throw array::ArrayTableError("the table is empty: it needs a header of column names");
  if (!header->Problem.empty()) {
    throw array::ArrayTableError("line " + std::to_string(header->Line) + ": " + header->Problem);
  }
  std::vector<std::vector<double>> values;
  std::vector<std::string> rowNames;
  while (const std::optional<CsvRecord> record = reader.Next()) {
    // The same text heads the row's error messages and is passed on as the row's name.
    const std::string row = "line " + std::to_string(record->Line);
    if (!record->Problem.empty()) throw array::ArrayTableError(row + ": " + record->Problem);
    // Must come before the loop below, which indexes header->Fields by the position in the record.
    if (record->Fields.size() != header->Fields.size()) {
      throw array::ArrayTableError(row + " has " + std::to_string(record->Fields.size()) + " fields, the header " +
                                   std::to_string(header->Fields.size()));
    }
    // Tested before the row is stored, so a table of exactly MaxArrayCells rows passes and the
    // next row ends the reading at once.
    if (static_cast<long long>(values.size()) >= array::MaxArrayCells) {
      throw array::ArrayTableError(row + ": the array has more than the " + std::to_string(array::MaxArrayCells) +
                                   " cells it may have");
    }
    std::vector<double> numbers;
    for (std::size_t i = 0; i < record->Fields.size(); ++i) {
      numbers.push_back(ReadTableNumber(record->Fields[i], row, header->Fields[i]));
    }
    values.push_back(std::move(numbers));
    rowNames.push_back(row);
  }
  return array::ReadArrayTable(header->Fields, values, rowNames);
}

}  // namespace

// A mistake in the table is named with its file, as a fit's or a batch's is.
array::ArrayTable ReadArrayCsv(std::streambuf& buffer, const std::string& sourceName) {
  try {
    return ReadArrayRows(buffer);
  } catch (const array::ArrayTableError& error) {
    throw array::ArrayTableError(sourceName + ": " + error.Details().Reason);
  }
}

void RunArrayCommand(const CommandLine& line, const ToolStreams& streams, const ChartPngWriter& writeChartPng) {
  BatchInput input(*line.ArrayInput, streams.In);
  const array::ArrayTable table = ReadArrayCsv(input.Buffer(), BatchSourceName(*line.ArrayInput));
  const array::ArraySolver solver(table, line.Diodes);
  const array::ArrayFigures figures = solver.Figures();
  if (line.Samples || line.PlotFile) {
    std::vector<SweepSample> points;
    for (const double V : CurveVoltages(line, figures.Voc)) points.push_back({V, solver.Current(V)});
    if (line.Samples) {
      // Format is optional: without --format it equals no OutputFormat, so the curve is written as
      // CSV.
      if (line.Format == OutputFormat::Json) {
        streams.Out << "{\"points\":" << JsonList(points, [](const SweepSample& p, std::size_t) {
          return "[" + JsonNumber(p.V) + "," + JsonNumber(p.I) + "]";
        }) << "}\n";
      } else {
        streams.Out << CurveCsvText(points);
      }
    }
    if (line.PlotFile) {
      // The whole curve with its power, and every local maximum circled.
      std::vector<SweepSample> maxima;
      // Imp is a generated current, positive for a lit cell, while the curve holds forward
      // currents, so the sign is turned to put the circle on the curve.
      for (const array::PowerMaximum& m : figures.Maxima) maxima.push_back({m.V, -m.Imp});
      PlotView view;
      view.SpanGiven = true;
      view.VoltageMinimum = points.front().V;
      view.VoltageMaximum = points.back().V;
      view.PowerCurve = true;
      writeChartPng(points, maxima, *line.PlotFile, line.PlotPixels.Width, line.PlotPixels.Height, view);
    }
    // --samples replaces the figures; with --plot alone the run goes on and prints them after the
    // picture.
    if (line.Samples) return;
  }
  // The strings, modules, substrings and cells are reported at the voltage of the global maximum.
  const array::OperatingPoint at = solver.At(figures.Vmp);
  if (!line.Format) {
    PrintLines(figures, at, table, streams.Out);
  } else if (*line.Format == OutputFormat::Csv) {
    PrintCsv(figures, streams.Out);
  } else {
    PrintJson(figures, at, table, streams.Out);
  }
}

}  // namespace ivcurve::cli
