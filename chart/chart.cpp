#include "chart/chart.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "chart/axis_scale.h"
#include "chart/chart_overlays.h"
#include "chart/decimal_separator.h"
#include "chart/run_colours.h"
#include "core/field_text.h"

namespace ivcurve {

namespace {

constexpr int DesignedWidthPx = 409;
constexpr int DesignedHeightPx = 401;

constexpr TColor ChartColor = 12615808;    // red 128, green 128, blue 192
constexpr TColor BackWallColor = 8421440;  // red 64, green 128, blue 128
constexpr TColor GreyColor = 0x808080;     // grid lines and ticks
constexpr TColor HintColor = 0x303030;     // dark grey: read, yet apart from the black labels
constexpr TColor BevelLightColor = 0xFFFFFF;
constexpr TColor BevelShadowColor = 0x808080;

// From the outside in: raised bevel, border band in the chart colour, lowered
// bevel; each 1 pixel.
constexpr int BevelWidthPx = 1;
constexpr int BorderWidthPx = 1;
constexpr int MarginLeftRightPercent = 3;
constexpr int MarginTopBottomPercent = 4;

constexpr char ChartFontFamily[] = "IPAPMincho";
constexpr int ChartFontPixelSize = 12;
constexpr char ChartTitle[] = "I-V";
constexpr char BottomAxisTitle[] = "V[V]";
constexpr char LeftAxisTitle[] = "I[A]";


constexpr int AxisLineWidthPx = 2;
constexpr int BottomTickLengthPx = 4;
constexpr int BottomMinorTickCount = 3;
constexpr int LeftTickLengthPx = 2;
constexpr int LeftMinorTickCount = 2;
// The power axis at the right, drawn only with the power curve.
constexpr int RightTickLengthPx = 2;
constexpr int RightMinorTickCount = 2;
constexpr char RightAxisTitle[] = "P[W]";
// The side axes' titles, turned to read upwards at the left, downwards at the right.
constexpr int ReadUpwardsDegrees = -90;
constexpr int ReadDownwardsDegrees = 90;
constexpr int MinorTickLengthPx = 2;
// Space between the title and the plot, and between an axis' ticks, labels
// and title.
constexpr int TextGapPx = 2;
// Labels keep a tenth of their own size apart, one above another. Side by
// side they keep half their width apart: closer, neighbours such as "0.45
// 0.5 0.55" run together into one string of digits.
constexpr double LabelRoomFactor = 1.1;
constexpr double SideBySideLabelRoomFactor = 1.5;

// The markers reach this far from their centre in each direction: the runs'
// points are crosses, the measured points hollow circles.
constexpr int MarkerHalfSizePx = 3;
// A measured point's colour: yellow, apart from the runs' red on the wall.
constexpr TColor MeasuredPointColor = 0x0000FFFF;

// The circle of radius MarkerHalfSizePx as the midpoint circle algorithm sets
// it: 16 pixels, the centre left free so that the curve beneath shows.
struct PixelOffset {
  int Dx;
  int Dy;
};
constexpr PixelOffset RingPixels[] = {
    {-1, -3}, {0, -3}, {1, -3}, {-2, -2}, {2, -2}, {-3, -1}, {3, -1}, {-3, 0},
    {3, 0},   {-3, 1}, {3, 1},  {-2, 2},  {2, 2},  {-1, 3},  {0, 3},  {1, 3}};

QFont ChartFont() {
  QFont font(QString::fromLatin1(ChartFontFamily));
  font.setPixelSize(ChartFontPixelSize);
  return font;
}

// The axis labels' font: the chart's face at its size. At 12 pixels its
// outlines, fitted to the pixel grid only vertically and smoothed, draw 8 as 3
// (the waist closes to the left) and 5 as 6; fitted both ways and drawn
// without smoothing, every digit keeps its own shape, in the face's own width.
QFont AxisLabelFont() {
  QFont font = ChartFont();
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// The label texts follow the user's regional separators.
struct LabelFormat {
  std::string ThousandsSeparator;
  std::string DecimalSeparator;
  int MaxDecimals;

  QString Format(double value) const {
    return QString::fromStdString(
        FormatAxisLabel(value, MaxDecimals, ThousandsSeparator, DecimalSeparator));
  }
};

int RoundToPixel(double px) { return static_cast<int>(std::nearbyint(px)); }

struct Axis {
  AxisMapping Mapping;
  std::vector<double> Labels;
  std::vector<QString> Texts;
  std::vector<int> LabelPx;  // where each label, its grid line and its tick stand
  std::vector<int> MinorPx;
};

std::vector<int> ToPixels(const AxisMapping& mapping, const std::vector<double>& values) {
  std::vector<int> pixels;
  for (double value : values) pixels.push_back(RoundToPixel(mapping.ToPixel(value)));
  return pixels;
}

Axis MakeAxis(const AxisRange& range, double startPx, double endPx, int minorCount,
              const std::function<double(const LabelStep&)>& labelSizePx) {
  Axis axis;
  axis.Mapping = {range, startPx, endPx};
  const LabelStep step = LabelIncrement(range, std::abs(endPx - startPx), labelSizePx);
  axis.Labels = LabelValues(range, step);
  axis.LabelPx = ToPixels(axis.Mapping, axis.Labels);
  axis.MinorPx = ToPixels(axis.Mapping, MinorTickValues(range, step, minorCount));
  return axis;
}

// What one drawing shows.
struct ChartContent {
  const TPointSeries& Series1;
  const TPointSeries& Measured;
  const TRunLog& Log;
  ChartOptions Options;
  AxisRange Voltage;
  QString CornerHint;
  const std::vector<SweepSample>& Preview;
};

// One drawing of the chart, in the order the chart is always drawn.
class ChartPainter {
 public:
  ChartPainter(QPainter& painter, const QRect& area, const ChartContent& content,
               std::vector<AxisLabel>* labels = nullptr)
      : painter_(painter),
        area_(area),
        runs_(content.Series1),
        measured_(content.Measured),
        log_(content.Log),
        runPoints_(content.Log.PointsByRun()),
        options_(content.Options),
        voltage_(content.Voltage),
        cornerHint_(content.CornerHint),
        preview_(content.Preview),
        metrics_(ChartFont()),
        labelMetrics_(AxisLabelFont()),
        labels_(labels) {
    // The fields' decimal separator, so that a label reads as a field does,
    // and the user's grouping of thousands: ungrouped, "6000" and "7000" in
    // this face read as "68000" and "700" to an OCR engine, and to tired eyes.
    const QLocale locale;
    fieldSeparator_ = FieldDecimalSeparator(locale.decimalPoint());
    const std::string decimal(1, fieldSeparator_);
    std::string thousands = locale.groupSeparator().toStdString();
    if (thousands == decimal) thousands.clear();
    bottomFormat_ = {thousands, decimal, BottomAxisLabelDecimals};
    leftFormat_ = {thousands, decimal, LeftAxisLabelDecimals};
  }

  void Draw() {
    painter_.save();
    painter_.setFont(ChartFont());
    painter_.setRenderHint(QPainter::Antialiasing, false);
    DrawFrame();
    DrawTitle();
    LayOutAxes();
    DrawBackWall();
    DrawAxis(LeftSide());
    DrawAxis(BottomSide());
    if (options_.PowerCurve) DrawAxis(RightSide());
    const PlotFrame& frame = frame_;
    DrawPowerCurves(painter_, frame, log_, runPoints_, options_, runs_.SeriesColor());
    DrawPoints();
    if (options_.ExactCurve && !log_.Empty()) {
      DrawExactLine(painter_, frame, log_.Runs().back().ExactCurve, ExactCurveColour);
    }
    DrawExactLine(painter_, frame, preview_, PreviewCurveColour);
    const std::vector<MarkPlace> marks =
        options_.MarkFigures ? FigureMarkPlaces(frame, log_, runPoints_, metrics_) : std::vector<MarkPlace>();
    DrawFigureMarks(painter_, frame, marks);
    DrawNotes(painter_, frame, AxisLabelFont(), log_, runPoints_, options_, runs_.SeriesColor(), fieldSeparator_,
              CurvePixels(frame, log_, runPoints_, measured_, options_, preview_), marks);
    painter_.restore();
  }

 private:
  void DrawFrame() {
    painter_.fillRect(area_, ToQColor(ChartColor));
    const QRect outer = area_;
    DrawBevel(outer, BevelLightColor, BevelShadowColor);
    const int inset = BevelWidthPx + BorderWidthPx;
    const QRect inner = outer.adjusted(inset, inset, -inset, -inset);
    DrawBevel(inner, BevelShadowColor, BevelLightColor);
    const int frame = inset + BevelWidthPx;
    const int marginX = area_.width() * MarginLeftRightPercent / 100;
    const int marginY = area_.height() * MarginTopBottomPercent / 100;
    content_ =
        outer.adjusted(frame + marginX, frame + marginY, -frame - marginX, -frame - marginY);
  }

  // The top and left edges in one colour, the bottom and right in the other.
  void DrawBevel(const QRect& rect, TColor topLeft, TColor bottomRight) {
    painter_.fillRect(rect.left(), rect.top(), rect.width(), BevelWidthPx, ToQColor(topLeft));
    painter_.fillRect(rect.left(), rect.top(), BevelWidthPx, rect.height(), ToQColor(topLeft));
    painter_.fillRect(rect.left(), rect.bottom(), rect.width(), BevelWidthPx,
                      ToQColor(bottomRight));
    painter_.fillRect(rect.right(), rect.top(), BevelWidthPx, rect.height(),
                      ToQColor(bottomRight));
  }

  void DrawTitle() {
    const QRect title(content_.left(), content_.top(), content_.width(), metrics_.height());
    painter_.setPen(ToQColor(clBlue));
    painter_.drawText(title, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(ChartTitle));
    if (!cornerHint_.isEmpty()) {
      painter_.setPen(ToQColor(HintColor));
      painter_.drawText(title, Qt::AlignRight | Qt::AlignTop, cornerHint_);
    }
    plotTop_ = title.bottom() + 1 + TextGapPx;
  }

  // The plot's height comes first: it fixes the current axis and so the width
  // of its labels, which in turn fixes where the plot begins at the left; the
  // power axis, when drawn, likewise fixes where it ends at the right.
  void LayOutAxes() {
    const int textHeight = metrics_.height();
    const int plotBottom = content_.bottom() - textHeight - TextGapPx - textHeight -
                            TextGapPx - BottomTickLengthPx - AxisLineWidthPx + 1;
    const int leftLengthPx = plotBottom - plotTop_;
    const double labelHeight = textHeight * LabelRoomFactor;
    if (options_.LogCurrentAxis) {
      LayOutLogCurrentAxis(plotBottom, leftLengthPx, labelHeight);
    } else {
      const AxisRange leftRange =
          AutomaticAxisRange(SmallestCurrent(), LargestCurrent(), leftLengthPx);
      left_ = MakeAxis(leftRange, plotBottom, plotTop_, LeftMinorTickCount,
                       [labelHeight](const LabelStep&) { return labelHeight; });
      for (double value : left_.Labels) left_.Texts.push_back(leftFormat_.Format(value));
    }
    const int plotLeft = content_.left() + textHeight + TextGapPx + WidestText(left_) +
                          TextGapPx + LeftTickLengthPx + AxisLineWidthPx;
    int plotRight = content_.right();
    if (options_.PowerCurve) {
      const AxisRange powerRange =
          AutomaticAxisRange(SmallestPower(), LargestPower(), leftLengthPx);
      right_ = MakeAxis(powerRange, plotBottom, plotTop_, RightMinorTickCount,
                        [labelHeight](const LabelStep&) { return labelHeight; });
      for (double value : right_.Labels) right_.Texts.push_back(leftFormat_.Format(value));
      plotRight -= TextGapPx + RightTickLengthPx + TextGapPx + WidestText(right_) + TextGapPx +
                   textHeight;
    }
    plot_ = QRect(QPoint(plotLeft, plotTop_), QPoint(plotRight, plotBottom));

    const AxisRange bottomRange = voltage_;
    bottom_ = MakeAxis(bottomRange, plot_.left(), plot_.right(), BottomMinorTickCount,
                       [this, &bottomRange](const LabelStep& step) {
                         // The widest labels are those at the ends, with the most
                         // digits and the sign.
                         const std::vector<double> values = LabelValues(bottomRange, step);
                         if (values.empty()) return std::numeric_limits<double>::infinity();
                         const int widest = std::max(
                             labelMetrics_.horizontalAdvance(bottomFormat_.Format(values.front())),
                             labelMetrics_.horizontalAdvance(bottomFormat_.Format(values.back())));
                         return widest * SideBySideLabelRoomFactor;
                       });
    for (double value : bottom_.Labels) bottom_.Texts.push_back(bottomFormat_.Format(value));
    frame_ = Frame();
  }

  // |I| by powers of ten, over the currents other than zero; labels at powers
  // of ten written as the result fields write numbers ("1E-9", "0.001").
  void LayOutLogCurrentAxis(int plotBottom, int lengthPx, double labelHeight) {
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -smallest;
    const auto widen = [&](double, double y, TColor) {
      if (y != 0 && std::isfinite(y)) {
        smallest = std::min(smallest, std::log10(std::abs(y)));
        largest = std::max(largest, std::log10(std::abs(y)));
      }
      return true;
    };
    runs_.ForEachPoint(widen);
    measured_.ForEachPoint(widen);
    if (smallest > largest) smallest = largest = 0;  // no current to show: 1 A at the middle
    left_ = Axis();
    left_.Mapping = {AutomaticAxisRange(smallest, largest, lengthPx), double(plotBottom),
                     double(plotTop_)};
    left_.Labels = LogLabelValues(left_.Mapping.Range, lengthPx, labelHeight);
    left_.LabelPx = ToPixels(left_.Mapping, left_.Labels);
    for (double value : left_.Labels) {
      left_.Texts.push_back(
          QString::fromStdString(FormatFieldNumber(std::pow(10.0, value), fieldSeparator_)));
    }
  }

  int WidestText(const Axis& axis) const {
    int widest = 0;
    for (const QString& text : axis.Texts) {
      widest = std::max(widest, labelMetrics_.horizontalAdvance(text));
    }
    return widest;
  }

  // The delivered power -I*V of every run's points, 0 with none.
  double SmallestPower() const { return PowerExtreme(false); }
  double LargestPower() const { return PowerExtreme(true); }
  double PowerExtreme(bool largest) const {
    bool any = false;
    double extreme = 0;
    for (const std::vector<SweepSample>& run : runPoints_) {
      for (const SweepSample& point : run) {
        const double power = -point.I * point.V;
        if (!any || (largest ? power > extreme : power < extreme)) extreme = power;
        any = true;
      }
    }
    return extreme;
  }

  PlotFrame Frame() const {
    PlotFrame frame;
    frame.Plot = plot_;
    frame.Voltage = bottom_.Mapping;
    frame.Current = left_.Mapping;
    frame.LogCurrent = options_.LogCurrentAxis;
    if (options_.PowerCurve) frame.Power = right_.Mapping;
    return frame;
  }

  // The extremes of both series, as if the measured points followed the runs'
  // in one series; an empty series has no points, whatever its extremes say.
  double SmallestCurrent() const {
    if (measured_.Count() == 0) return runs_.MinYValue();
    if (runs_.Count() == 0) return measured_.MinYValue();
    return measured_.MinYValue() < runs_.MinYValue() ? measured_.MinYValue() : runs_.MinYValue();
  }
  double LargestCurrent() const {
    if (measured_.Count() == 0) return runs_.MaxYValue();
    if (runs_.Count() == 0) return measured_.MaxYValue();
    return measured_.MaxYValue() > runs_.MaxYValue() ? measured_.MaxYValue() : runs_.MaxYValue();
  }

  void DrawBackWall() {
    painter_.fillRect(plot_, ToQColor(BackWallColor));
    painter_.setPen(QPen(ToQColor(clBlack), 0));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(plot_.adjusted(0, 0, -1, -1));
  }

  // What sets one axis apart from the others: its line, where its ticks
  // start and which way they point, where its labels stand, whether it has a
  // grid, and where its title stands and how it is turned.
  struct AxisSide {
    const Axis& Ticks;
    bool AlongRows;       // its labels and ticks stand at pixel rows (current, power)
    QRect Line;           // black, along the plot's edge; none for the power axis
    int TickBase;         // the column (row) of a tick's pixel next to the plot
    int Outward;          // the way ticks point: -1 left, +1 right or down
    int MajorTickLength;  // px
    bool Grid;
    std::function<QRect(int at)> LabelBox;
    int LabelFlags;
    const char* Title;
    int TitleRotation;  // degrees, about TitleCentre; 0: the title in TitleBox
    QPoint TitleCentre;
    QRect TitleBox;
  };

  // The current axis at the left, turned to read upwards.
  AxisSide LeftSide() const {
    const int lineLeft = plot_.left() - AxisLineWidthPx + 1;
    const int tickRight = lineLeft - 1;
    const int labelRight = tickRight - LeftTickLengthPx - TextGapPx;
    const int h = metrics_.height();
    return {left_, true, QRect(lineLeft, plot_.top(), AxisLineWidthPx, plot_.height()), tickRight, -1,
            LeftTickLengthPx, true,
            [this, labelRight, h](int y) { return QRect(QPoint(content_.left(), y - h), QPoint(labelRight, y + h)); },
            Qt::AlignRight | Qt::AlignVCenter, LeftAxisTitle, ReadUpwardsDegrees,
            QPoint(content_.left() + h / 2, plot_.center().y()), QRect()};
  }

  // The voltage axis below the plot.
  AxisSide BottomSide() const {
    const int tickTop = plot_.bottom() + AxisLineWidthPx;
    const int labelTop = tickTop + BottomTickLengthPx + TextGapPx;
    const int h = metrics_.height();
    return {bottom_, false,
            QRect(plot_.left() - AxisLineWidthPx + 1, plot_.bottom(), plot_.width() + AxisLineWidthPx - 1,
                  AxisLineWidthPx),
            tickTop, +1, BottomTickLengthPx, true,
            [this, labelTop, h](int x) { return QRect(x - area_.width() / 2, labelTop, area_.width(), h); },
            Qt::AlignHCenter | Qt::AlignTop, BottomAxisTitle, 0, QPoint(),
            QRect(plot_.left(), labelTop + h + TextGapPx, plot_.width(), h)};
  }

  // The power axis at the plot's right, turned to read downwards; no grid,
  // which belongs to the current axis.
  AxisSide RightSide() const {
    const int tickLeft = plot_.right() + 1;
    const int labelLeft = tickLeft + RightTickLengthPx + TextGapPx;
    const int h = metrics_.height();
    return {right_, true, QRect(), tickLeft, +1, RightTickLengthPx, false,
            [this, labelLeft, h](int y) { return QRect(QPoint(labelLeft, y - h), QPoint(content_.right(), y + h)); },
            Qt::AlignLeft | Qt::AlignVCenter, RightAxisTitle, ReadDownwardsDegrees,
            QPoint(content_.right() - h / 2, plot_.center().y()), QRect()};
  }

  // The line, the labels, the grid, the ticks and the title, in that order.
  void DrawAxis(const AxisSide& side) {
    const QColor grey = ToQColor(GreyColor);
    if (!side.Line.isNull()) painter_.fillRect(side.Line, ToQColor(clBlack));
    painter_.setPen(ToQColor(clBlack));
    for (std::size_t i = 0; i < side.Ticks.Labels.size(); ++i) {
      DrawLabel(side.LabelBox(side.Ticks.LabelPx[i]), side.LabelFlags, side.Ticks.Texts[i]);
    }
    if (side.Grid) {
      // A grid line on the wall's edge would hide the black frame.
      painter_.setPen(QPen(grey, 0, Qt::DotLine));
      for (int at : side.Ticks.LabelPx) {
        if (side.AlongRows && at > plot_.top() && at < plot_.bottom()) {
          painter_.drawLine(plot_.left() + 1, at, plot_.right() - 1, at);
        } else if (!side.AlongRows && at > plot_.left() && at < plot_.right()) {
          painter_.drawLine(at, plot_.top() + 1, at, plot_.bottom() - 1);
        }
      }
    }
    painter_.setPen(QPen(grey, 0));
    for (int at : side.Ticks.LabelPx) DrawTick(side, at, side.MajorTickLength);
    for (int at : side.Ticks.MinorPx) DrawTick(side, at, MinorTickLengthPx);
    painter_.save();
    painter_.setPen(ToQColor(clBlack));
    if (side.TitleRotation == 0) {
      painter_.drawText(side.TitleBox, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(side.Title));
    } else {
      painter_.translate(side.TitleCentre);
      painter_.rotate(side.TitleRotation);
      const QRect title(-plot_.height() / 2, -metrics_.height() / 2, plot_.height(), metrics_.height());
      painter_.drawText(title, Qt::AlignCenter, QString::fromLatin1(side.Title));
    }
    painter_.restore();
  }

  // A tick of length pixels from the plot's side outwards, at a row or column.
  void DrawTick(const AxisSide& side, int at, int length) {
    const int far = side.TickBase + side.Outward * (length - 1);
    const int from = std::min(side.TickBase, far);
    const int to = std::max(side.TickBase, far);
    if (side.AlongRows) {
      painter_.drawLine(from, at, to, at);
    } else {
      painter_.drawLine(at, from, at, to);
    }
  }

  // An axis label, noted with the box its pixels take when labels are asked for.
  void DrawLabel(const QRect& box, int flags, const QString& text) {
    QRect drawn;
    painter_.save();
    painter_.setFont(AxisLabelFont());
    painter_.drawText(box, flags, text, &drawn);
    painter_.restore();
    if (labels_ != nullptr) labels_->push_back({text.toStdString(), drawn});
  }

  // The markers are set pixel by pixel into a transparent layer over the
  // plot, the runs' crosses first and the measured circles over them, and the
  // layer is drawn once: the same pixels as 1-pixel lines per marker, at a
  // fraction of the cost.
  void DrawPoints() {
    // A chart too small for its texts has no plot to draw into.
    if (plot_.isEmpty()) return;
    QImage layer(plot_.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    Layer target{reinterpret_cast<QRgb*>(layer.bits()),
                 static_cast<int>(layer.bytesPerLine() / sizeof(QRgb)), layer.width(),
                 layer.height()};
    if (options_.ColourEachRun && !log_.Empty()) {
      for (std::size_t k = 0; k < runPoints_.size(); ++k) DrawRun(target, log_.Runs()[k], runPoints_[k]);
    } else {
      DrawSeries<DrawCross>(target, runs_);
    }
    DrawSeries<DrawRing>(target, measured_);
    painter_.drawImage(plot_.topLeft(), layer);
  }

  // Passed by value: a copy that the pixel stores cannot alias, so its fields
  // stay in registers while a marker is set.
  struct Layer {
    QRgb* Pixels;
    int Stride;  // pixels from one row to the next
    int Width;
    int Height;
  };

  // The points from the first X at or above the axis' minimum to the first X
  // at or above its maximum, each a marker in its colour (the series' colour
  // for a point without its own), later ones over earlier ones, clipped to the
  // plot.
  // The marker is a template argument so that it is inlined into the loop.
  template <void (*DrawMarker)(Layer, int, int, QRgb)>
  void DrawSeries(Layer layer, const TPointSeries& series) const {
    const TColor seriesColor = series.SeriesColor();
    TColor lastColor = seriesColor;
    QRgb lastRgb = ToQColor(seriesColor).rgb();
    bool started = false;
    series.ForEachPoint([&](double x, double y, TColor color) {
      if (!started) {
        if (!(x >= voltage_.Minimum)) return true;
        started = true;
      }
      const TColor pointColor = IsSystemColor(color) ? seriesColor : color;
      if (pointColor != lastColor) {
        lastColor = pointColor;
        lastRgb = ToQColor(pointColor).rgb();
      }
      PlaceMarker<DrawMarker>(layer, x, y, lastRgb);
      return !(x >= voltage_.Maximum);
    });
  }

  // A run's points in its own colour, those within the voltage axis.
  void DrawRun(Layer layer, const ChartRun& run, const std::vector<SweepSample>& points) const {
    const QRgb rgb = ToQColor(RunColour(run.Number)).rgb();
    for (const SweepSample& point : points) {
      if (point.V >= voltage_.Minimum && point.V <= voltage_.Maximum) PlaceMarker<DrawCross>(layer, point.V, point.I, rgb);
    }
  }

  // The marker of a point at its place in the layer. Only centres within a
  // marker's reach of the plot show; this also keeps huge or non-finite
  // places out of the integer conversion.
  template <void (*DrawMarker)(Layer, int, int, QRgb)>
  void PlaceMarker(Layer layer, double V, double I, QRgb rgb) const {
    const double px = bottom_.Mapping.ToPixel(V) - plot_.left();
    const double py = CurrentPixel(I) - plot_.top();
    if (px >= -MarkerHalfSizePx && px <= layer.Width - 1 + MarkerHalfSizePx && py >= -MarkerHalfSizePx &&
        py <= layer.Height - 1 + MarkerHalfSizePx) {
      DrawMarker(layer, RoundToPixel(px), RoundToPixel(py), rgb);
    }
  }

  double CurrentPixel(double current) const { return frame_.CurrentPixel(current); }

  // A vertical and a horizontal line through the centre, each reaching
  // MarkerHalfSizePx to both sides, cut at the layer's edges.
  static void DrawCross(Layer layer, int cx, int cy, QRgb rgb) {
    if (cx >= 0 && cx < layer.Width) {
      for (int y = std::max(cy - MarkerHalfSizePx, 0);
           y <= std::min(cy + MarkerHalfSizePx, layer.Height - 1); ++y) {
        layer.Pixels[y * layer.Stride + cx] = rgb;
      }
    }
    if (cy >= 0 && cy < layer.Height) {
      for (int x = std::max(cx - MarkerHalfSizePx, 0);
           x <= std::min(cx + MarkerHalfSizePx, layer.Width - 1); ++x) {
        layer.Pixels[cy * layer.Stride + x] = rgb;
      }
    }
  }

  // The pixels of RingPixels around the centre that lie on the layer.
  static void DrawRing(Layer layer, int cx, int cy, QRgb rgb) {
    for (const PixelOffset& offset : RingPixels) {
      const int x = cx + offset.Dx;
      const int y = cy + offset.Dy;
      if (x >= 0 && x < layer.Width && y >= 0 && y < layer.Height) {
        layer.Pixels[y * layer.Stride + x] = rgb;
      }
    }
  }

  QPainter& painter_;
  const QRect area_;
  const TPointSeries& runs_;
  const TPointSeries& measured_;
  const TRunLog& log_;
  // Read from Series1 once for the drawing's every reader.
  const RunPoints runPoints_;
  const ChartOptions options_;
  const AxisRange voltage_;
  const QString cornerHint_;
  const std::vector<SweepSample>& preview_;
  char fieldSeparator_ = '.';
  const QFontMetrics metrics_;
  const QFontMetrics labelMetrics_;
  std::vector<AxisLabel>* labels_;
  LabelFormat bottomFormat_;
  LabelFormat leftFormat_;
  QRect content_;
  int plotTop_ = 0;
  QRect plot_;
  Axis left_;
  Axis bottom_;
  Axis right_;
  PlotFrame frame_;
};

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  series1_.SetChangeHandler([this] {
    if (series1_.Count() == 0) runs_.Clear();
    update();
  });
  measured_.SetSeriesColor(MeasuredPointColor);
  measured_.SetChangeHandler([this] { update(); });
}

TPointSeries& TChart::Series(int index) {
  if (index != 0) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  return series1_;
}

void TChart::SetOptions(const ChartOptions& options) {
  options_ = options;
  update();
}

AxisRange VoltageAxisOf(const VoltageRange& range) {
  if (range == VoltageRange{}) return {DefaultVoltageMinimum, DefaultVoltageMaximum};
  return {range.Start, range.Stop};
}

void TChart::SetVoltageRange(const AxisRange& range) {
  voltageRange_ = range;
  runs_.RetraceLast(range.Minimum, range.Maximum);
  update();
}

void TChart::BeginRun(const CellParameters& cell) {
  runs_.Begin(cell, voltageRange_.Minimum, voltageRange_.Maximum);
  update();
}

void TChart::AddRunPoint(const SweepSample& point) {
  series1_.AddTaggedXY(point.V, point.I, runs_.Add());
}

void TChart::CompleteRun(const FiguresOfMerit& figures) {
  runs_.Complete(figures);
  update();
}

void TChart::ShowPreviewCurve(const CellParameters& cell) {
  preview_ = ExactCurveAcross(cell, voltageRange_.Minimum, voltageRange_.Maximum);
  update();
}

void TChart::HidePreviewCurve() {
  preview_.clear();
  update();
}

void TChart::SetCornerHint(const QString& hint) {
  cornerHint_ = hint;
  update();
}

QSize TChart::sizeHint() const { return {DesignedWidthPx, DesignedHeightPx}; }

void TChart::Draw(QPainter& painter) const {
  ChartPainter(painter, rect(), {series1_, measured_, runs_, options_, voltageRange_, cornerHint_, preview_}).Draw();
}

std::vector<AxisLabel> TChart::AxisLabels() const {
  QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&scratch);
  std::vector<AxisLabel> labels;
  ChartPainter(painter, rect(), {series1_, measured_, runs_, options_, voltageRange_, cornerHint_, preview_}, &labels)
      .Draw();
  return labels;
}

void TChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter);
}

std::string ChartPng(TChart& chart) {
  const QImage image = chart.grab().toImage();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw Exception(ErrorKind::ChartNotEncoded);
  return bytes.toStdString();
}

}  // namespace ivcurve
