#include "chart/point_series.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/errors.h"

namespace ivcurve {

namespace {

// Bounds the points one insert moves: a block that grows beyond this is split
// in two halves. Small enough that moving a block is cheap, large enough that
// the per-block bookkeeping stays small for a hundred overlaid runs.
constexpr std::size_t MaxBlockPoints = 1024;

}  // namespace

int TPointSeries::AddXY(double x, double y, const std::string& label, TColor color) {
  return Add(x, y, label, color, NoRunTag);
}

int TPointSeries::AddTaggedXY(double x, double y, std::uint32_t tag) { return Add(x, y, {}, clTeeColor, tag); }

int TPointSeries::Add(double x, double y, const std::string& label, TColor color, std::uint32_t tag) {
  const int index = InsertionIndex(x);
  InsertAt(index, x, y, label, color, tag);
  yExtremesStale_ = true;
  Changed();
  return index;
}

void TPointSeries::Clear() {
  std::vector<Block>().swap(blocks_);
  std::vector<int>().swap(blockStart_);
  std::vector<std::string>().swap(labels_);
  count_ = 0;
  lastNanIndex_ = -1;
  yExtremesStale_ = true;
  Changed();
}

double TPointSeries::XValue(int index) const {
  const Location at = Locate(index);
  return blocks_[at.BlockIndex].X[at.Offset];
}

double TPointSeries::YValue(int index) const {
  const Location at = Locate(index);
  return blocks_[at.BlockIndex].Y[at.Offset];
}

TColor TPointSeries::ValueColor(int index) const {
  const Location at = Locate(index);
  return blocks_[at.BlockIndex].Color[at.Offset];
}

const std::string& TPointSeries::Label(int index) const {
  static const std::string NoLabel;
  const Location at = Locate(index);
  const std::uint32_t mark = blocks_[at.BlockIndex].Mark[at.Offset];
  return mark == 0 || (mark & RunTagBit) != 0 ? NoLabel : labels_[mark - 1];
}

std::uint32_t TPointSeries::Tag(int index) const {
  const Location at = Locate(index);
  return TagOf(blocks_[at.BlockIndex].Mark[at.Offset]);
}

double TPointSeries::MinYValue() const {
  UpdateYExtremes();
  return minY_;
}

double TPointSeries::MaxYValue() const {
  UpdateYExtremes();
  return maxY_;
}

void TPointSeries::SetSeriesColor(TColor color) {
  seriesColor_ = color;
  Changed();
}

// The backward scan passes every X greater than x and stops at the first one
// that is not. Behind the last NaN the X values ascend, so the scan ends where
// an upper bound search over that stretch ends.
int TPointSeries::InsertionIndex(double x) const {
  const int firstSorted = lastNanIndex_ + 1;
  if (firstSorted >= count_ || !(XValue(count_ - 1) > x)) return count_;
  const std::size_t firstBlock = Locate(firstSorted).BlockIndex;
  const auto blockIt = std::partition_point(
      blocks_.begin() + static_cast<std::ptrdiff_t>(firstBlock), blocks_.end(),
      [x](const Block& block) { return !(block.X.back() > x); });
  const std::size_t b = static_cast<std::size_t>(blockIt - blocks_.begin());
  const int start = blockStart_[b];
  const int from = b == firstBlock ? firstSorted - start : 0;
  const auto& xs = blocks_[b].X;
  const auto pos = std::upper_bound(xs.begin() + from, xs.end(), x);
  return start + static_cast<int>(pos - xs.begin());
}

TPointSeries::Location TPointSeries::Locate(int index) const {
  if (index < 0 || index >= count_) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  const auto it = std::upper_bound(blockStart_.begin(), blockStart_.end(), index);
  const std::size_t block = static_cast<std::size_t>(it - blockStart_.begin()) - 1;
  return {block, static_cast<std::size_t>(index - blockStart_[block])};
}

void TPointSeries::InsertAt(int index, double x, double y, const std::string& label, TColor color,
                            std::uint32_t tag) {
  std::size_t b = 0;
  std::size_t offset = 0;
  if (index == count_) {
    if (blocks_.empty() || blocks_.back().X.size() >= MaxBlockPoints) {
      AppendEmptyBlock();
    }
    b = blocks_.size() - 1;
    offset = blocks_[b].X.size();
  } else {
    const Location at = Locate(index);
    b = at.BlockIndex;
    offset = at.Offset;
  }
  Block& block = blocks_[b];
  const auto at = static_cast<std::ptrdiff_t>(offset);
  block.X.insert(block.X.begin() + at, x);
  block.Y.insert(block.Y.begin() + at, y);
  block.Color.insert(block.Color.begin() + at, color);
  std::uint32_t mark = tag == NoRunTag ? 0 : tag | RunTagBit;
  if (!label.empty()) {
    labels_.push_back(label);
    mark = static_cast<std::uint32_t>(labels_.size());
  }
  block.Mark.insert(block.Mark.begin() + at, mark);
  for (std::size_t later = b + 1; later < blockStart_.size(); ++later) ++blockStart_[later];
  ++count_;
  if (std::isnan(x)) lastNanIndex_ = index;
  if (block.X.size() > MaxBlockPoints) SplitBlock(b);
}

void TPointSeries::AppendEmptyBlock() {
  Block block;
  // A block is filled to the full size by appends and split when it outgrows it.
  block.X.reserve(MaxBlockPoints + 1);
  block.Y.reserve(MaxBlockPoints + 1);
  block.Color.reserve(MaxBlockPoints + 1);
  block.Mark.reserve(MaxBlockPoints + 1);
  blocks_.push_back(std::move(block));
  blockStart_.push_back(count_);
}

void TPointSeries::SplitBlock(std::size_t b) {
  Block tail;
  Block& head = blocks_[b];
  const auto half = static_cast<std::ptrdiff_t>(head.X.size() / 2);
  const auto moveTail = [half](auto& from, auto& to) {
    to.reserve(MaxBlockPoints + 1);
    to.assign(std::make_move_iterator(from.begin() + half), std::make_move_iterator(from.end()));
    from.erase(from.begin() + half, from.end());
  };
  moveTail(head.X, tail.X);
  moveTail(head.Y, tail.Y);
  moveTail(head.Color, tail.Color);
  moveTail(head.Mark, tail.Mark);
  const int tailStart = blockStart_[b] + static_cast<int>(half);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
  blockStart_.insert(blockStart_.begin() + static_cast<std::ptrdiff_t>(b) + 1, tailStart);
}

void TPointSeries::UpdateYExtremes() const {
  if (!yExtremesStale_) return;
  minY_ = 0;
  maxY_ = 0;
  bool first = true;
  ForEachPoint([&](double, double y, TColor) {
    if (first || y < minY_) minY_ = y;
    if (first || y > maxY_) maxY_ = y;
    first = false;
    return true;
  });
  yExtremesStale_ = false;
}

void TPointSeries::Changed() {
  if (onChange_) onChange_();
}

}  // namespace ivcurve
