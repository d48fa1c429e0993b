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

// The largest rectangle of the display's proportions that fits the output, centred; the
// rest of the output is the black border. Empty when the output is.
Rect letterbox(Size output, Aspect aspect);

// The whole number of times the page is first enlarged pixel by pixel along one side: enough
// to cover `shown` page pixels of `page`, so that the smooth step only ever blends two
// neighbouring page pixels, and never past `maxTexture`. At least 1.
int prescaleFactor(int shown, int page, int maxTexture);

}  // namespace torvel::platform::sdl
