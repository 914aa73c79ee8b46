#include "chart/chart_overlays.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart/figure_notes.h"
#include "chart/overlay_layout.h"
#include "chart/run_colours.h"

namespace ivcurve {

namespace {

constexpr int ExactCurveWidthPx = 2;
constexpr TColor NoteBackground = 0x00E1FFFF;  // pale yellow, as the window's panels
constexpr int NotePaddingPx = 3;  // inside a note's frame
constexpr int SwatchSizePx = 8;
constexpr int ColumnGapPx = 4;
constexpr int MarkHalfSizePx = 4;
constexpr int TagGapPx = 2;  // between a mark's square and its tag
constexpr std::size_t MaxLegendRuns = 8;

// The last run, when it completed.
const ChartRun* LastCompletedRun(const TRunLog& log) {
  if (log.Empty() || !log.Runs().back().Figures) return nullptr;
  return &log.Runs().back();
}

// Joins the places of consecutive points that the axes can show; a point
// that cannot be placed breaks the line.
template <typename Place>
void DrawCurve(QPainter& painter, const std::vector<SweepSample>& points, const Place& place) {
  QPolygon line;
  for (const SweepSample& point : points) {
    const QPointF at = place(point);
    if (std::isfinite(at.x()) && std::isfinite(at.y()) && std::abs(at.x()) < 1e6 &&
        std::abs(at.y()) < 1e6) {
      line << at.toPoint();
    } else {
      if (line.size() > 1) painter.drawPolyline(line);
      line.clear();
    }
  }
  if (line.size() > 1) painter.drawPolyline(line);
}

// The mark's tag stands above right of its square, or on whichever side keeps
// it inside the plot: at Voc near the axis' end it stood outside, cut away.
QRect TagBox(const QRect& square, const QSize& text, const QRect& plot) {
  QRect box(QPoint(square.right() + TagGapPx, square.top() - text.height()), text);
  if (box.right() > plot.right()) box.moveRight(square.left() - TagGapPx);
  if (box.top() < plot.top()) box.moveTop(square.bottom() + TagGapPx);
  return box;
}

// One note: a framed pale box of rows, each row a swatch (or none) and
// columns of text.
struct NoteRow {
  std::optional<TColor> Swatch;
  bool LineSwatch = false;  // a line, as the exact curve, rather than a square
  std::vector<QString> Columns;
  bool UnderSwatch = false;  // a row that goes on the row above: indented as if it had a swatch
};

// Draws the note with its top left at topLeft and returns its height.
// A swatch stands before its row's first column, which is that much wider.
constexpr int SwatchRoomPx = SwatchSizePx + ColumnGapPx;

std::vector<int> ColumnWidths(const QFontMetrics& metrics, const std::vector<NoteRow>& rows) {
  std::vector<int> widths;
  for (const NoteRow& row : rows) {
    if (widths.size() < row.Columns.size()) widths.resize(row.Columns.size(), 0);
    for (std::size_t i = 0; i < row.Columns.size(); ++i) {
      const int indent = i == 0 && (row.Swatch || row.UnderSwatch) ? SwatchRoomPx : 0;
      widths[i] = std::max(widths[i], indent + metrics.horizontalAdvance(row.Columns[i]));
    }
  }
  return widths;
}

int NoteWidth(const std::vector<int>& columnWidths) {
  int width = 2 * NotePaddingPx - ColumnGapPx;
  for (int w : columnWidths) width += w + ColumnGapPx;
  return width;
}

int DrawNote(QPainter& painter, const QFontMetrics& metrics, QPoint topLeft,
             const std::vector<NoteRow>& rows) {
  if (rows.empty()) return 0;
  const int swatchRoom = SwatchRoomPx;
  const std::vector<int> widths = ColumnWidths(metrics, rows);
  const int width = NoteWidth(widths);
  const int lineHeight = metrics.height();
  const QRect box(topLeft, QSize(width, 2 * NotePaddingPx + lineHeight * int(rows.size())));
  painter.fillRect(box, ToQColor(NoteBackground));
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  int y = box.top() + NotePaddingPx;
  for (const NoteRow& row : rows) {
    int x = box.left() + NotePaddingPx;
    int indent = 0;
    if (row.Swatch) {
      const QRect swatch(x, y + (lineHeight - SwatchSizePx) / 2, SwatchSizePx, SwatchSizePx);
      if (row.LineSwatch) {
        painter.fillRect(swatch.adjusted(0, 2, 0, -2), Qt::black);
        painter.fillRect(swatch.adjusted(0, 3, 0, -3), ToQColor(*row.Swatch));
      } else {
        painter.fillRect(swatch, ToQColor(*row.Swatch));
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
      }
      indent = swatchRoom;
    }
    if (row.UnderSwatch) indent = swatchRoom;
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < row.Columns.size(); ++i) {
      const int shift = i == 0 ? indent : 0;
      painter.drawText(QRect(x + shift, y, widths[i] - shift, lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, row.Columns[i]);
      x += widths[i] + ColumnGapPx;
    }
    y += lineHeight;
  }
  return box.height();
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Each one-column row wider than width split after its ", " into rows that
// go on under it: a legend entry such as "Rs = 2, n = 1.24661" wraps rather
// than being cut at the plot's edge.
std::vector<NoteRow> WrapRows(const std::vector<NoteRow>& rows, const QFontMetrics& metrics, int width) {
  std::vector<NoteRow> wrapped;
  for (const NoteRow& row : rows) {
    const int room = width - 2 * NotePaddingPx - (row.Swatch ? SwatchRoomPx : 0);
    if (row.Columns.size() != 1 || metrics.horizontalAdvance(row.Columns[0]) <= room) {
      wrapped.push_back(row);
      continue;
    }
    NoteRow line = row;
    line.Columns[0].clear();
    for (const QString& part : row.Columns[0].split(QStringLiteral(", "))) {
      const QString longer = line.Columns[0].isEmpty() ? part : line.Columns[0] + QStringLiteral(", ") + part;
      if (!line.Columns[0].isEmpty() && metrics.horizontalAdvance(longer + QStringLiteral(",")) > room) {
        line.Columns[0] += QStringLiteral(",");
        wrapped.push_back(line);
        line = {std::nullopt, false, {part}, true};
      } else {
        line.Columns[0] = longer;
      }
    }
    wrapped.push_back(line);
  }
  return wrapped;
}

// The runs with points, the latest MaxLegendRuns of them, and a row that
// counts the earlier ones: a legend of every run would hide the plot.
std::vector<NoteRow> LegendRows(const TRunLog& log, const ChartOptions& options,
                                TColor seriesColour) {
  std::vector<NoteRow> rows;
  for (const ChartRun& run : log.Runs()) {
    if (!run.HasPoints()) continue;
    rows.push_back({RunPointColour(run, options, seriesColour), false, {Text(run.Name)}});
  }
  if (rows.size() <= MaxLegendRuns) return rows;
  const std::size_t earlier = rows.size() - MaxLegendRuns;
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(earlier));
  rows.insert(rows.begin(), {std::nullopt, false, {QStringLiteral("%1 earlier runs").arg(earlier)}});
  return rows;
}

std::vector<NoteRow> MarkRows(const TRunLog& log, const RunPoints& points, char separator) {
  const ChartRun* run = LastCompletedRun(log);
  if (run == nullptr) return {};
  const std::optional<SweepSample> mpp = MaximumPowerSample(points.back());
  std::vector<NoteRow> rows;
  for (const std::string& text : MarkTexts(*run->Figures, mpp.value_or(SweepSample{0, 0}), separator)) {
    rows.push_back({std::nullopt, false, {Text(text)}});
  }
  return rows;
}

// The table of the run's figures beside the exact ones; with withShown
// false the exact ones alone, which the result fields' figures stand beside.
std::vector<NoteRow> ExactRows(const TRunLog& log, char separator, bool withShown) {
  if (log.Empty()) return {};
  const ChartRun& run = log.Runs().back();
  std::vector<NoteRow> rows;
  rows.push_back({ExactCurveColour, true,
                  {QStringLiteral("exact curve, run %1").arg(run.Number)}});
  if (!run.Figures) return rows;
  if (!run.Exact) {
    rows.push_back({std::nullopt, false, {QStringLiteral("exact figures: ") + Text(run.ExactError)}});
    return rows;
  }
  if (withShown) {
    rows.push_back({std::nullopt, false, {QString(), QStringLiteral("shown"), QStringLiteral("exact")}});
  }
  for (const FigureComparison& row : CompareFigures(*run.Figures, *run.Exact, separator)) {
    if (withShown) {
      rows.push_back({std::nullopt, false, {Text(row.Name), Text(row.Shown), Text(row.Exact)}});
    } else {
      rows.push_back({std::nullopt, false, {Text(row.Name), QStringLiteral("exact ") + Text(row.Exact)}});
    }
  }
  return rows;
}

// The text split at its spaces into rows no wider than width (a word wider
// than that is a row of its own, clipped with its note).
std::vector<NoteRow> WordRows(const QString& text, const QFontMetrics& metrics, int width) {
  std::vector<NoteRow> rows;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      rows.push_back({std::nullopt, false, {line}});
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) rows.push_back({std::nullopt, false, {line}});
  return rows;
}

// The grid's lag of the last completed run, its words wrapped to width.
std::vector<NoteRow> LagRows(const TRunLog& log, const QFontMetrics& metrics, int width, char separator) {
  const ChartRun* run = LastCompletedRun(log);
  if (run == nullptr || run->Lags.empty()) return {};
  return WordRows(Text(GridLagText(run->Lags, separator)), metrics, width - 2 * NotePaddingPx);
}

QSize NoteSize(const QFontMetrics& metrics, const std::vector<NoteRow>& rows) {
  return {NoteWidth(ColumnWidths(metrics, rows)), 2 * NotePaddingPx + metrics.height() * int(rows.size())};
}

// A note of several rows shrunk to its first row's first text and an
// ellipsis, with the row's swatch.
std::vector<NoteRow> TagRows(const std::vector<NoteRow>& rows) {
  if (rows.size() <= 1) return rows;
  NoteRow tag = rows.front();
  const auto text = std::find_if(tag.Columns.begin(), tag.Columns.end(),
                                 [](const QString& column) { return !column.isEmpty(); });
  tag.Columns = {(text == tag.Columns.end() ? QString() : *text) + QStringLiteral(" ...")};
  return {tag};
}

}  // namespace

QColor ToQColor(TColor colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

TColor RunPointColour(const ChartRun& run, const ChartOptions& options, TColor seriesColour) {
  return options.ColourEachRun ? RunColour(run.Number) : seriesColour;
}

void DrawPowerCurves(QPainter& painter, const PlotFrame& frame, const TRunLog& log, const RunPoints& points,
                     const ChartOptions& options, TColor seriesColour) {
  if (!options.PowerCurve || !frame.Power) return;
  painter.save();
  painter.setClipRect(frame.Plot);
  const AxisMapping& power = *frame.Power;
  for (std::size_t k = 0; k < points.size(); ++k) {
    painter.setPen(QPen(ToQColor(LighterShade(RunPointColour(log.Runs()[k], options, seriesColour))), 0));
    DrawCurve(painter, points[k], [&](const SweepSample& point) {
      return QPointF(frame.Voltage.ToPixel(point.V), power.ToPixel(-point.I * point.V));
    });
  }
  painter.restore();
}

void DrawExactLine(QPainter& painter, const PlotFrame& frame, const std::vector<SweepSample>& curve,
                   TColor colour) {
  if (curve.empty()) return;
  painter.save();
  painter.setClipRect(frame.Plot);
  painter.setPen(QPen(ToQColor(colour), ExactCurveWidthPx));
  DrawCurve(painter, curve, [&](const SweepSample& point) {
    return QPointF(frame.Voltage.ToPixel(point.V), frame.CurrentPixel(point.I));
  });
  painter.restore();
}

std::vector<MarkPlace> FigureMarkPlaces(const PlotFrame& frame, const TRunLog& log, const RunPoints& points,
                                        const QFontMetrics& metrics) {
  const ChartRun* run = LastCompletedRun(log);
  if (run == nullptr) return {};
  std::vector<MarkPlace> marks;
  const auto mark = [&](QPointF at, const char* tag) {
    if (!std::isfinite(at.x()) || !std::isfinite(at.y())) return;
    const QRect square(at.toPoint() - QPoint(MarkHalfSizePx, MarkHalfSizePx),
                       QSize(2 * MarkHalfSizePx + 1, 2 * MarkHalfSizePx + 1));
    const QString text = QString::fromLatin1(tag);
    marks.push_back({square, TagBox(square, QSize(metrics.horizontalAdvance(text), metrics.height()), frame.Plot),
                     text});
  };
  const FiguresOfMerit& figures = *run->Figures;
  mark({frame.Voltage.ToPixel(0), frame.CurrentPixel(-figures.Isc)}, "Isc");
  mark({frame.Voltage.ToPixel(figures.Voc), frame.CurrentPixel(0)}, "Voc");
  if (const std::optional<SweepSample> mpp = MaximumPowerSample(points.back())) {
    mark({frame.Voltage.ToPixel(mpp->V), frame.CurrentPixel(mpp->I)}, "MPP");
    if (frame.Power) mark({frame.Voltage.ToPixel(mpp->V), frame.Power->ToPixel(figures.Pmax)}, "Pmax");
  }
  return marks;
}

void DrawFigureMarks(QPainter& painter, const PlotFrame& frame, const std::vector<MarkPlace>& marks) {
  painter.save();
  painter.setClipRect(frame.Plot);
  painter.setBrush(Qt::NoBrush);
  for (const MarkPlace& mark : marks) {
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(mark.Square.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::white, 0));
    painter.drawRect(mark.Square.adjusted(1, 1, -2, -2));
    painter.setPen(Qt::black);
    painter.drawText(mark.Tag, Qt::AlignLeft | Qt::AlignVCenter, mark.Text);
  }
  painter.restore();
}

std::vector<QPoint> CurvePixels(const PlotFrame& frame, const TRunLog& log, const RunPoints& points,
                                const TPointSeries& measured, const ChartOptions& options, const std::vector<SweepSample>& preview) {
  std::vector<QPoint> pixels;
  const auto add = [&](double x, double y) {
    const QPointF at(x, y);
    if (std::isfinite(x) && std::isfinite(y) && frame.Plot.contains(at.toPoint())) pixels.push_back(at.toPoint());
  };
  const auto addCurve = [&](const std::vector<SweepSample>& curve) {
    for (const SweepSample& point : curve) add(frame.Voltage.ToPixel(point.V), frame.CurrentPixel(point.I));
  };
  for (const std::vector<SweepSample>& run : points) {
    addCurve(run);
    if (options.PowerCurve && frame.Power) {
      for (const SweepSample& point : run) {
        add(frame.Voltage.ToPixel(point.V), frame.Power->ToPixel(-point.I * point.V));
      }
    }
  }
  measured.ForEachPoint([&](double v, double i, TColor) {
    add(frame.Voltage.ToPixel(v), frame.CurrentPixel(i));
    return true;
  });
  if (options.ExactCurve && !log.Empty()) addCurve(log.Runs().back().ExactCurve);
  addCurve(preview);
  return pixels;
}

void DrawNotes(QPainter& painter, const PlotFrame& frame, const QFont& font, const TRunLog& log,
               const RunPoints& points, const ChartOptions& options, TColor seriesColour, char separator,
               const std::vector<QPoint>& curvePixels, const std::vector<MarkPlace>& marks) {
  const QFontMetrics metrics(font);
  const int room = frame.Plot.width() - 2 * OverlayInsetPx;
  std::vector<std::vector<NoteRow>> notes;
  if (options.ColourEachRun) notes.push_back(WrapRows(LegendRows(log, options, seriesColour), metrics, room));
  if (options.MarkFigures) notes.push_back(MarkRows(log, points, separator));
  if (options.ExactCurve) {
    // Too narrow a plot for both columns keeps the exact one, whole.
    std::vector<NoteRow> table = ExactRows(log, separator, true);
    if (NoteWidth(ColumnWidths(metrics, table)) > room) table = ExactRows(log, separator, false);
    notes.push_back(table);
  }
  if (options.GridLagNote) {
    // As wide as the column above it, or half the plot when it stands alone.
    int width = frame.Plot.width() / 2;
    for (const std::vector<NoteRow>& note : notes) width = std::max(width, NoteSize(metrics, note).width());
    notes.push_back(LagRows(log, metrics, std::min(width, room), separator));
  }
  notes.erase(std::remove_if(notes.begin(), notes.end(), [](const auto& rows) { return rows.empty(); }),
              notes.end());
  std::vector<OverlaySize> sizes;
  for (const std::vector<NoteRow>& note : notes) {
    sizes.push_back({NoteSize(metrics, note), NoteSize(metrics, TagRows(note))});
  }
  std::vector<QRect> keepClear;
  for (const MarkPlace& mark : marks) keepClear.insert(keepClear.end(), {mark.Square, mark.Tag});
  const std::vector<OverlayPlace> places = LayOutOverlays(frame.Plot, sizes, curvePixels, keepClear);
  painter.save();
  painter.setFont(font);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (places[i].Box.isEmpty()) continue;
    painter.setClipRect(places[i].Box);
    DrawNote(painter, metrics, places[i].Box.topLeft(), places[i].Tagged ? TagRows(notes[i]) : notes[i]);
  }
  painter.restore();
}

}  // namespace ivcurve
