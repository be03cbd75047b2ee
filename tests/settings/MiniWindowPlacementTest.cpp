/*
 * Checks where the mini window opens. Positions 1 to 4 are the top-left, top-right, bottom-left
 * and bottom-right corners, and any other value uses the remembered X and Y. The window stays on
 * top only for a topmost value of exactly 1, and empty settings give the bottom-right corner on
 * top. Results are clamped into the int range instead of wrapping.
 */
#include <gtest/gtest.h>

#include <limits>

#include "settings/MiniWindowPlacement.h"
#include "settings/SettingsStore.h"

namespace sorvane {
namespace {

// The right edge is 1920 - 200 = 1720. The third value is added to the height for the bottom edge,
// 1040 + 23 - 100 = 963.
const ScreenMetrics kScreen{1920, 1040, 23};
constexpr int64_t kWidth = 200;
constexpr int64_t kHeight = 100;

TEST(MiniWindowPlacement, CornersAndRememberedPosition) {
  struct Case {
    int64_t position;
    int left;
    int top;
  };
  const Case cases[] = {
      {1, 0, 0},      {2, 1720, 0},   {3, 0, 963},  // 1040 + 23 - 100
      {4, 1720, 963}, {0, -35, 777},                // the remembered position
      {5, -35, 777},  {-1, -35, 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Settings s;
    s.smallMenuPosition = c.position;
    s.smallMenuPositionX = -35;
    s.smallMenuPositionY = 777;
    // The remembered coordinates are used unchanged, even off screen at -35.
    const MiniWindowPlacement p = PlaceMiniWindow(s, kWidth, kHeight, kScreen);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
  }
}

TEST(MiniWindowPlacement, TopmostOnlyForOne) {
  Settings s;
  for (int64_t value : {0, 2, -1}) {
    s.smallMenuTopmost = value;
    EXPECT_FALSE(PlaceMiniWindow(s, kWidth, kHeight, kScreen).topmost) << value;
  }
  s.smallMenuTopmost = 1;
  EXPECT_TRUE(PlaceMiniWindow(s, kWidth, kHeight, kScreen).topmost);
}

TEST(MiniWindowPlacement, FreshInstallationOpensBottomRightOnTop) {
  const Settings s = SettingsStore::Parse("");
  const MiniWindowPlacement p = PlaceMiniWindow(s, kWidth, kHeight, kScreen);
  EXPECT_EQ(p.left, 1720);
  EXPECT_EQ(p.top, 963);
  EXPECT_TRUE(p.topmost);
}

TEST(MiniWindowPlacement, PositionZeroRestoresWhatAMoveWrote) {
  const Settings s = SettingsStore::Parse(
      "[ZQF]\nSmallMenuPosition=0\nSmallMenuPositionX=1500\nSmallMenuPositionY=-8\n");
  const MiniWindowPlacement p = PlaceMiniWindow(s, kWidth, kHeight, kScreen);
  EXPECT_EQ(p.left, 1500);
  EXPECT_EQ(p.top, -8);
}

TEST(MiniWindowPlacement, HandEditedHugeValuesStayInCoordinateRange) {
  Settings s;
  s.smallMenuPosition = 0;
  s.smallMenuPositionX = std::numeric_limits<int64_t>::max();
  s.smallMenuPositionY = std::numeric_limits<int64_t>::min();
  MiniWindowPlacement p = PlaceMiniWindow(s, kWidth, kHeight, kScreen);
  // 64-bit extremes are clamped to int's limits instead of being truncated.
  EXPECT_EQ(p.left, std::numeric_limits<int>::max());
  EXPECT_EQ(p.top, std::numeric_limits<int>::min());

  s.smallMenuPosition = 4;
  // For position 4 the left edge would be int64 max minus int64 min, beyond any 64-bit value. The
  // result still comes out as int max, so the arithmetic must not wrap.
  p = PlaceMiniWindow(
      s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(),
      ScreenMetrics{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 1});
  EXPECT_EQ(p.left, std::numeric_limits<int>::max());
  EXPECT_EQ(p.top, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace sorvane
