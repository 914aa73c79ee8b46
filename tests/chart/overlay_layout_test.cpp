// Where the notes go: inside the room, none over another nor over a mark,
// the column where the points are fewest, a note tagged or left out when it has no room or
// would hide too many points.

#include "chart/overlay_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ivcurve {
namespace {

const QRect Room(10, 20, 300, 200);
const QRect Inner = Room.adjusted(OverlayInsetPx, OverlayInsetPx, -OverlayInsetPx, -OverlayInsetPx);
const OverlaySize Legend{{100, 40}, {60, 14}};
const OverlaySize Table{{120, 90}, {90, 14}};
const OverlaySize TooWide{{400, 30}, {80, 14}};

// Every pixel of a box, as points.
std::vector<QPoint> Fill(const QRect& box) {
  std::vector<QPoint> points;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) points.emplace_back(x, y);
  }
  return points;
}

struct Expected {
  bool Shown;
  bool Tagged;
};

struct LayoutCase {
  std::string Name;
  QRect Room;
  std::vector<OverlaySize> Notes;
  std::vector<QPoint> Points;
  std::vector<Expected> Places;
  QRect Within;  // every shown box lies in it
  std::vector<QRect> KeepClear = {};
};

std::vector<LayoutCase> Cases() {
  const QRect leftHalf(Room.left(), Room.top(), Room.width() / 2, Room.height());
  const QRect rightHalf(Room.center().x() + 1, Room.top(), Room.width() / 2, Room.height());
  const QRect top(Room.left(), Room.top(), Room.width(), 110);
  const QRect bottom(Room.left(), Room.top() + 110, Room.width(), Room.height() - 110);
  return {
      {"no points: both whole at the top left", Room, {Legend, Table}, {}, {{true, false}, {true, false}},
       QRect(Inner.topLeft(), QSize(120, 132))},
      {"a filled left half sends the column right", Room, {Legend, Table}, Fill(leftHalf),
       {{true, false}, {true, false}}, rightHalf},
      {"a filled right half keeps it left", Room, {Legend, Table}, Fill(rightHalf),
       {{true, false}, {true, false}}, leftHalf},
      {"a filled top sends it below", Room, {Legend}, Fill(top), {{true, false}}, bottom},
      {"too short a room tags the later note", QRect(0, 0, 300, 70), {Legend, Table}, {},
       {{true, false}, {true, true}}, QRect(0, 0, 300, 70)},
      {"both tags rather than one whole and one left out", QRect(0, 0, 300, 50), {Legend, Table}, {},
       {{true, true}, {true, true}}, QRect(0, 0, 300, 50)},
      {"no room even for a tag leaves it out", QRect(0, 0, 300, 26), {Legend, Table}, {},
       {{true, true}, {false, false}}, QRect(0, 0, 300, 26)},
      {"wider than the room: its tag", Room, {TooWide}, {}, {{true, true}}, Room},
      {"points everywhere: tags, which hide the fewest", Room, {Legend, Table}, Fill(Room),
       {{true, true}, {true, true}}, Room},
      {"a mark across the top sends the column below it", Room, {Legend}, {}, {{true, false}},
       QRect(Room.left(), Room.top() + 30, Room.width(), Room.height() - 30),
       {QRect(Room.left() + 20, Room.top() + 10, 260, 20)}},
      {"a tag wider than the room is cut to it", QRect(0, 0, 70, 30), {Table}, {}, {{true, true}},
       QRect(0, 0, 70, 30)},
      {"a room smaller than its insets shows nothing", QRect(0, 0, 3, 3), {Legend}, {}, {{false, false}},
       QRect()},
  };
}

TEST(OverlayLayout, PlacesEachCaseInsideItsRoomWithoutOverlap) {
  for (const LayoutCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::vector<OverlayPlace> places = LayOutOverlays(c.Room, c.Notes, c.Points, c.KeepClear);
    ASSERT_EQ(places.size(), c.Notes.size());
    const QRect inner =
        c.Room.adjusted(OverlayInsetPx, OverlayInsetPx, -OverlayInsetPx, -OverlayInsetPx);
    for (std::size_t i = 0; i < places.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(!places[i].Box.isEmpty(), c.Places[i].Shown);
      EXPECT_EQ(places[i].Tagged, c.Places[i].Tagged);
      if (places[i].Box.isEmpty()) continue;
      const QSize size = places[i].Tagged ? c.Notes[i].Tag : c.Notes[i].Whole;
      EXPECT_EQ(places[i].Box.height(), size.height());
      EXPECT_EQ(places[i].Box.width(), std::min(size.width(), inner.width()));
      EXPECT_TRUE(inner.contains(places[i].Box));
      EXPECT_TRUE(c.Within.contains(places[i].Box)) << places[i].Box.x() << "," << places[i].Box.y();
      for (const QRect& clear : c.KeepClear) EXPECT_FALSE(places[i].Box.intersects(clear));
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_FALSE(places[i].Box.adjusted(0, -OverlayInsetPx, 0, 0).intersects(places[j].Box)) << j;
      }
    }
  }
}

// Two gaps between the points: the column takes the one its notes fit in
// whole, though the other is nearer the top left.
TEST(OverlayLayout, TakesTheGapTheNotesFitInWhole) {
  const QRect smallGap(Room.left(), Room.top(), 120, 60);
  const QRect bigGap(Room.left() + 140, Room.top() + 60, 160, 140);
  std::vector<QPoint> points;
  for (const QPoint& p : Fill(Room)) {
    if (!smallGap.contains(p) && !bigGap.contains(p)) points.push_back(p);
  }
  const std::vector<OverlayPlace> places = LayOutOverlays(Room, {Legend, Table}, points);
  ASSERT_EQ(places.size(), 2u);
  for (const OverlayPlace& place : places) {
    EXPECT_FALSE(place.Tagged);
    EXPECT_TRUE(bigGap.contains(place.Box));
  }
}

// The points hidden stay within the share allowed: a note that would hide
// more is tagged though it has room.
TEST(OverlayLayout, ANoteThatWouldHideTooManyPointsIsTagged) {
  // A sparse grid of points, one every 5 px, over the whole room: any box
  // 100 x 40 hides about 160 of 2400, over the share allowed.
  std::vector<QPoint> points;
  for (int y = Room.top(); y <= Room.bottom(); y += 5) {
    for (int x = Room.left(); x <= Room.right(); x += 5) points.emplace_back(x, y);
  }
  const std::vector<OverlayPlace> places = LayOutOverlays(Room, {Legend}, points);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_TRUE(places[0].Tagged);
  int hidden = 0;
  for (const QPoint& p : points) hidden += places[0].Box.contains(p) ? 1 : 0;
  EXPECT_LE(hidden, MaxHiddenPointShare * double(points.size()));
}

}  // namespace
}  // namespace ivcurve
