#include "settings/MiniWindowPlacement.h"

#include <algorithm>
#include <limits>

namespace sorvane {
namespace {

// Window coordinates are int; sums of 64-bit settings could leave that range. The inputs are
// held well inside the 64-bit range first so that the arithmetic below cannot overflow.
constexpr int64_t kInputLimit = int64_t{1} << 40;

int64_t Bounded(int64_t v) { return std::clamp(v, -kInputLimit, kInputLimit); }

int ToCoordinate(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

MiniWindowPlacement PlaceMiniWindow(const Settings& settings, int64_t width, int64_t height,
                                    const ScreenMetrics& screen) {
  const int64_t w = Bounded(width);
  const int64_t h = Bounded(height);
  const int64_t right = Bounded(screen.screenWidth) - w;
  const int64_t bottom = Bounded(screen.fullScreenHeight) + Bounded(screen.captionHeight) - h;

  int64_t left = 0;
  int64_t top = 0;
  switch (settings.smallMenuPosition) {
    case 1:
      break;
    case 2:
      left = right;
      break;
    case 3:
      top = bottom;
      break;
    case 4:
      left = right;
      top = bottom;
      break;
    default:
      left = settings.smallMenuPositionX;
      top = settings.smallMenuPositionY;
      break;
  }
  MiniWindowPlacement placement;
  placement.left = ToCoordinate(left);
  placement.top = ToCoordinate(top);
  placement.topmost = settings.smallMenuTopmost == 1;
  return placement;
}

}  // namespace sorvane
