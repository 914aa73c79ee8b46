#pragma once

// The chart's one point series: X, Y, colour, label and run tag per point,
// always in ascending order of X. Plain C++: the chart maps and paints, the series only
// keeps the points.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ivcurve {

// 0x00BBGGRR for a colour given by its parts, or 0x80000000 plus an index for a
// system colour.
using TColor = std::uint32_t;
constexpr TColor clTeeColor = 0x80000000;  // the point is drawn in its series' colour
constexpr TColor clRed = 0x000000FF;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clBlack = 0x00000000;

// The tag of a point that belongs to no run.
constexpr std::uint32_t NoRunTag = 0;

constexpr bool IsSystemColor(TColor color) { return (color & clTeeColor) != 0; }

class TPointSeries {
 public:
  // Called after every change, so that the chart can schedule a repaint.
  using ChangeHandler = std::function<void()>;

  // Stores the point right after every point whose X is less than or equal to
  // x, found by scanning back from the last point, and returns its index.
  // Points with equal X therefore keep the order in which they were added.
  int AddXY(double x, double y, const std::string& label = {}, TColor color = clTeeColor);
  // As AddXY, with the tag the run log gave the point; AddXY's points have
  // NoRunTag. The tag is how the log finds a run's points without a copy.
  int AddTaggedXY(double x, double y, std::uint32_t tag);
  // Removes every point and releases the storage.
  void Clear();

  int Count() const { return count_; }
  double XValue(int index) const;
  double YValue(int index) const;
  TColor ValueColor(int index) const;
  const std::string& Label(int index) const;
  std::uint32_t Tag(int index) const;

  // The smallest and largest Y of all points; both 0 with no points.
  // Computed in one pass the first time they are asked for after a change.
  double MinYValue() const;
  double MaxYValue() const;

  TColor SeriesColor() const { return seriesColor_; }
  void SetSeriesColor(TColor color);

  void SetChangeHandler(ChangeHandler handler) { onChange_ = std::move(handler); }

  // Calls visit(x, y, color) for every point in index order until it returns
  // false. Cheaper than indexing point by point.
  template <typename Visitor>
  void ForEachPoint(Visitor&& visit) const {
    for (const Block& block : blocks_) {
      for (std::size_t i = 0; i < block.X.size(); ++i) {
        if (!visit(block.X[i], block.Y[i], block.Color[i])) return;
      }
    }
  }
  // Calls visit(x, y, tag) for every point in index order.
  template <typename Visitor>
  void ForEachTaggedPoint(Visitor&& visit) const {
    for (const Block& block : blocks_) {
      for (std::size_t i = 0; i < block.X.size(); ++i) visit(block.X[i], block.Y[i], TagOf(block.Mark[i]));
    }
  }

 private:
  // The points live in consecutive blocks of bounded size, so that an insert in
  // the middle of a long series moves at most one block's points. A point
  // holds one mark: 0, the number of its label in labels_, or its run tag
  // with RunTagBit set (a run's points have no label), so that moving points
  // moves plain numbers only. Labels and tags both number fewer than the
  // points, which an int counts, so neither reaches RunTagBit.
  struct Block {
    std::vector<double> X;
    std::vector<double> Y;
    std::vector<TColor> Color;
    std::vector<std::uint32_t> Mark;
  };
  static constexpr std::uint32_t RunTagBit = 0x80000000;
  static constexpr std::uint32_t TagOf(std::uint32_t mark) {
    return (mark & RunTagBit) != 0 ? mark & ~RunTagBit : NoRunTag;
  }
  struct Location {
    std::size_t BlockIndex;
    std::size_t Offset;
  };

  int Add(double x, double y, const std::string& label, TColor color, std::uint32_t tag);
  int InsertionIndex(double x) const;
  Location Locate(int index) const;
  void InsertAt(int index, double x, double y, const std::string& label, TColor color, std::uint32_t tag);
  void AppendEmptyBlock();
  void SplitBlock(std::size_t block);
  void UpdateYExtremes() const;
  void Changed();

  std::vector<Block> blocks_;
  std::vector<std::string> labels_;  // number 0, the empty label, is not stored
  std::vector<int> blockStart_;     // the index of each block's first point
  int count_ = 0;
  // A NaN X stops the backward scan: nothing is ever inserted before the last
  // one, and the points after it stay in ascending order.
  int lastNanIndex_ = -1;

  TColor seriesColor_ = clRed;
  ChangeHandler onChange_;

  mutable bool yExtremesStale_ = true;
  mutable double minY_ = 0;
  mutable double maxY_ = 0;
};

}  // namespace ivcurve
