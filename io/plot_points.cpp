/*
 * Carries a picture's options as command-line arguments and its points as raw bytes, with a writer
 * and a reader for each. ReadPlotView starts from a default view and gives up the whole list at
 * the first argument it cannot take. Writer and reader share the argument spellings and
 * PlotPointBytes, so a change to the form on one side needs the same change on the other.
 */
#include "io/plot_points.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cstring>

namespace ivcurve {

namespace {

constexpr std::string_view VoltageArgument = "--voltage=";
constexpr std::string_view PowerArgument = "--power";
constexpr std::string_view MarksArgument = "--marks";

}  // namespace

std::vector<std::string> PlotViewArguments(const PlotView& view) {
  std::vector<std::string> arguments;
  if (view.SpanGiven) {
    char text[64];
    // Seventeen significant digits bring a double back unchanged through strtod; two such numbers
    // and the comma take at most 49 characters.
    std::snprintf(text, sizeof text, "%.17g,%.17g", view.VoltageMinimum, view.VoltageMaximum);
    arguments.push_back(std::string(VoltageArgument) + text);
  }
  if (view.PowerCurve) arguments.emplace_back(PowerArgument);
  if (view.MarkFigures) arguments.emplace_back(MarksArgument);
  return arguments;
}

std::optional<PlotView> ReadPlotView(const std::vector<std::string_view>& arguments) {
  PlotView view;
  for (const std::string_view argument : arguments) {
    if (argument == PowerArgument) {
      view.PowerCurve = true;
    } else if (argument == MarksArgument) {
      view.MarkFigures = true;
    } else if (argument.substr(0, VoltageArgument.size()) == VoltageArgument) {
      // A copy, as strtod stops at a terminating zero, which a string_view need not have.
      const std::string span(argument.substr(VoltageArgument.size()));
      char* end = nullptr;
      view.VoltageMinimum = std::strtod(span.c_str(), &end);
      if (end == span.c_str() || *end != ',') return std::nullopt;
      const char* second = end + 1;
      view.VoltageMaximum = std::strtod(second, &end);
      // strtod also reads "inf" and "nan", hence the finite checks; "0,1x" fails on its tail,
      // "5,5" on the strict comparison.
      if (end == second || *end != '\0' || !std::isfinite(view.VoltageMinimum) ||
          !std::isfinite(view.VoltageMaximum) || !(view.VoltageMinimum < view.VoltageMaximum)) {
        return std::nullopt;
      }
      view.SpanGiven = true;
    } else {
      return std::nullopt;
    }
  }
  return view;
}

std::string EncodePlotPoints(const std::vector<SweepSample>& points) {
  std::string bytes(points.size() * PlotPointBytes, '\0');
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::memcpy(&bytes[i * PlotPointBytes], &points[i].V, sizeof(double));
    std::memcpy(&bytes[i * PlotPointBytes + sizeof(double)], &points[i].I, sizeof(double));
  }
  return bytes;
}

std::optional<std::vector<SweepSample>> DecodePlotPoints(std::string_view bytes) {
  // Empty input passes and gives no points.
  if (bytes.size() % PlotPointBytes != 0) return std::nullopt;
  std::vector<SweepSample> points(bytes.size() / PlotPointBytes);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::memcpy(&points[i].V, &bytes[i * PlotPointBytes], sizeof(double));
    std::memcpy(&points[i].I, &bytes[i * PlotPointBytes + sizeof(double)], sizeof(double));
  }
  return points;
}

}  // namespace ivcurve
