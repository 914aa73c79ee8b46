/*
 * Copies points to raw bytes and back. No count is stored: the length alone tells how many points
 * there are, so both functions must keep to the same layout.
 */
#include "io/plot_points.h"

#include <cstring>

namespace ivcurve {

std::string EncodePlotPoints(const std::vector<SweepSample>& points) {
  std::string bytes(points.size() * PlotPointBytes, '\0');
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::memcpy(&bytes[i * PlotPointBytes], &points[i].V, sizeof(double));
    std::memcpy(&bytes[i * PlotPointBytes + sizeof(double)], &points[i].I, sizeof(double));
  }
  return bytes;
}

std::optional<std::vector<SweepSample>> DecodePlotPoints(std::string_view bytes) {
  if (bytes.size() % PlotPointBytes != 0) return std::nullopt;
  std::vector<SweepSample> points(bytes.size() / PlotPointBytes);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // memcpy needs no alignment, and bytes may start at any address.
    std::memcpy(&points[i].V, &bytes[i * PlotPointBytes], sizeof(double));
    std::memcpy(&points[i].I, &bytes[i * PlotPointBytes + sizeof(double)], sizeof(double));
  }
  return points;
}

}  // namespace ivcurve
