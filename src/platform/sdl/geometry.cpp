// SPDX-License-Identifier: MIT
#include "platform/sdl/geometry.h"

#include <algorithm>
#include <cstdint>

#include "platform/page.h"

namespace torvel::platform::sdl {

Size displaySize(Aspect aspect) {
  // 4:3 keeps the width and stretches the 350 rows to 480.
  if (aspect == Aspect::fourThree) return {kPageWidth, kPageWidth * 3 / 4};
  return {kPageWidth, kPageHeight};
}

Size windowSize(int scale, Aspect aspect) {
  const Size base = displaySize(aspect);
  return {base.w * scale, base.h * scale};
}

int fittingScale(Rect usable, Borders borders, Aspect aspect) {
  const int roomW = usable.w - borders.left - borders.right;
  const int roomH = usable.h - borders.top - borders.bottom;
  int scale = 1;
  // Tries one scale more until it fails. With room for 1920 x 1040 at 4:3, scale 2 needs 1280 x
  // 960 and fits, scale 3 needs 1440 rows, so the result is 2.
  while (scale < kLargestFittingScale) {
    const Size next = windowSize(scale + 1, aspect);
    if (next.w > roomW || next.h > roomH) break;
    ++scale;
  }
  return scale;
}

Rect placement(Rect usable, Size client, Borders borders) {
  const int outerW = client.w + borders.left + borders.right;
  const int outerH = client.h + borders.top + borders.bottom;
  // A frame wider than the area gives a negative gap, which the 0 turns into the area's left edge.
  const int frameX = usable.x + std::max(0, (usable.w - outerW) / 2);
  const int frameY = usable.y + std::max(0, (usable.h - outerH) / 2);
  return {frameX + borders.left, frameY + borders.top, client.w, client.h};
}

Rect letterbox(Size output, Aspect aspect) {
  if (output.w <= 0 || output.h <= 0) return {};
  const Size base = displaySize(aspect);
  // Compare output.w / output.h with base.w / base.h without dividing.
  const std::int64_t wide = std::int64_t{output.w} * base.h;
  const std::int64_t tall = std::int64_t{output.h} * base.w;
  Rect r;
  if (wide >= tall) {  // too wide (or exact): bars left and right
    r.h = output.h;
    // Adding half the divisor rounds to the nearest pixel. For 1920 x 1080 at 4:3, wide is 921600
    // and tall 691200, so the height stays 1080, the width becomes 1440 and each side bar is 240.
    r.w = static_cast<int>((std::int64_t{output.h} * base.w + base.h / 2) / base.h);
  } else {  // too tall: bars above and below
    r.w = output.w;
    r.h = static_cast<int>((std::int64_t{output.w} * base.h + base.w / 2) / base.w);
  }
  r.w = std::clamp(r.w, 1, output.w);
  r.h = std::clamp(r.h, 1, output.h);
  r.x = (output.w - r.w) / 2;
  r.y = (output.h - r.h) / 2;
  return r;
}

int prescaleFactor(int shown, int page, int maxTexture) {
  if (page <= 0) return 1;
  // Rounds up: 1000 pixels shown of a 640 pixel page want a factor of 2. A texture limit of 2048
  // would allow 3; a limit of 0 or less sets no bound.
  const int wanted = (shown + page - 1) / page;
  const int limit = maxTexture > 0 ? maxTexture / page : wanted;
  return std::max(1, std::min(wanted, limit));
}

}  // namespace torvel::platform::sdl
