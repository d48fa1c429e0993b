// SPDX-License-Identifier: MIT
// Where the page goes in the window: sizes and the letterbox, as plain arithmetic.
#pragma once

#include "platform/sdl/sdl_platform.h"

namespace torvel::platform::sdl {

struct Size {
  int w = 0;
  int h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

using Aspect = WindowOptions::Aspect;

// The page as it is meant to be seen at scale 1: 640 x 480 at 4:3, 640 x 350 square.
Size displaySize(Aspect aspect);

// The window's starting client size: the display size times the scale.
Size windowSize(int scale, Aspect aspect);

// The window system's frame around a window: title bar and borders, in pixels.
struct Borders {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  friend bool operator==(const Borders&, const Borders&) = default;
};

// The largest scale that is used without being asked for.
inline constexpr int kLargestFittingScale = 16;

// The largest whole scale whose window, with its frame, fits in `usable` (the screen's area
// not taken by panels); 1 when even that does not fit.
int fittingScale(Rect usable, Borders borders, Aspect aspect);

// Where a window of this client size goes: its frame centred in `usable`, and where the frame
// is larger, its top left corner at the area's, so the title bar can always be reached. The
// client area's place and size.
Rect placement(Rect usable, Size client, Borders borders);

// The largest rectangle of the display's proportions that fits the output, centred; the
// rest of the output is the black border. Empty when the output is.
Rect letterbox(Size output, Aspect aspect);

// The whole number of times the page is first enlarged pixel by pixel along one side: enough
// to cover `shown` page pixels of `page`, so that the smooth step only ever blends two
// neighbouring page pixels, and never past `maxTexture`. At least 1.
int prescaleFactor(int shown, int page, int maxTexture);

}  // namespace torvel::platform::sdl
