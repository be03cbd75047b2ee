#pragma once
// Where the mini window opens, from "SmallMenuPosition": 1 top-left, 2 top-right,
// 3 bottom-left, 4 bottom-right of the screen, any other value the remembered position
// "SmallMenuPositionX" / "SmallMenuPositionY"; and whether it stays above all windows
// ("SmallMenuTopmost" 1).

#include <cstdint>

#include "settings/Settings.h"

namespace sorvane {

struct ScreenMetrics {
  int64_t screenWidth = 0;       // width of the screen
  int64_t fullScreenHeight = 0;  // height of a maximised window's client area
  int64_t captionHeight = 0;     // height of a window caption bar
};

struct MiniWindowPlacement {
  int left = 0;
  int top = 0;
  bool topmost = false;
};

// width and height are the mini window's. Results beyond the range of a window coordinate
// (a hand-edited remembered position) are held at that range's ends.
MiniWindowPlacement PlaceMiniWindow(const Settings& settings, int64_t width, int64_t height,
                                    const ScreenMetrics& screen);

}  // namespace sorvane
