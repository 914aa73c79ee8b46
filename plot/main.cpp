// ivcurve-plot FILE WIDTH HEIGHT RUN_POINTS [fit|fit-log]: the one part of
// ivcurve-cli that needs Qt, as a program of its own, so that the tool starts
// without loading Qt and only --plot pays for it. ivcurve-cli starts it from
// its own folder and writes the points to its standard input (plot_points.h):
// the first RUN_POINTS for the run's series, the rest for the measured series;
// with fit or fit-log, the picture of a fit (chart/fit_picture.h), the rest
// being the measured points and then their residuals.
//
// Exit status: the PlotExit statuses of plot_points.h; wrong arguments or
// points are a call gone wrong.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/plot_png.h"
#include "core/errors.h"
#include "io/plot_points.h"
#include "run/error_message.h"

namespace {

template <typename Number>
bool ReadNumber(std::string_view text, Number& number) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  return problem == std::errc() && end == text.data() + text.size();
}

bool ReadSide(std::string_view text, int& side) {
  return ReadNumber(text, side) && side >= 1 && side <= ivcurve::MaxPlotSidePx;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::ios::sync_with_stdio(false);
  int width = 0;
  int height = 0;
  std::size_t runPoints = 0;
  const std::string_view kind = argc == 6 ? argv[5] : "";
  const bool fit = kind == ivcurve::FitPictureKind || kind == ivcurve::FitPictureLogKind;
  // After RUN_POINTS: the fit's picture kind, or what the chart shows beyond the points.
  const std::vector<std::string_view> viewArguments(argv + (fit ? argc : std::min(argc, 5)), argv + argc);
  const std::optional<ivcurve::PlotView> view = ivcurve::ReadPlotView(viewArguments);
  if (argc < 5 || !view || !ReadSide(argv[2], width) || !ReadSide(argv[3], height) ||
      !ReadNumber(argv[4], runPoints)) {
    std::cerr << "ivcurve-plot: usage: ivcurve-plot FILE WIDTH HEIGHT RUN_POINTS [fit|fit-log | [--voltage=MIN,MAX] "
                 "[--power] [--marks]], the points on standard input\n";
    return ivcurve::PlotExitCalledWrongly;
  }
  const std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  auto points = ivcurve::DecodePlotPoints(bytes);
  if (!points || points->size() < runPoints || (fit && (points->size() - runPoints) % 2 != 0)) {
    std::cerr << "ivcurve-plot: standard input holds no whole number of points, fewer than RUN_POINTS, or "
                 "measured points without as many residuals\n";
    return ivcurve::PlotExitCalledWrongly;
  }
  std::vector<ivcurve::SweepSample> measured(points->begin() + static_cast<std::ptrdiff_t>(runPoints), points->end());
  points->resize(runPoints);
  try {
    if (fit) {
      const auto half = measured.begin() + static_cast<std::ptrdiff_t>(measured.size() / 2);
      ivcurve::FitPicture picture{*points, {measured.begin(), half}, {half, measured.end()},
                                  kind == ivcurve::FitPictureLogKind};
      ivcurve::WriteFitPicturePng(picture, argv[1], width, height);
    } else {
      ivcurve::WriteChartPng(*points, argv[1], width, height, measured, *view);
    }
  } catch (const ivcurve::Exception& failure) {
    // ivcurve-cli shows this text as it stands, in the language of the
    // environment that both programs share.
    std::cerr << ivcurve::ShownErrorText(failure, {ivcurve::UserMessageLanguage()}) << '\n';
    return ivcurve::PlotExitNotWritten;
  }
  return ivcurve::PlotExitWritten;
}
