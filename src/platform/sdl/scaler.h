// SPDX-License-Identifier: MIT
// Enlarging the page to the window's picture on the CPU, and finding what changed on it.
//
// The look: each page pixel is first enlarged a whole number of times along each side (enough
// to cover the picture), and that image is then resampled linearly to the picture's size. An
// output pixel so blends at most two neighbouring page pixels along each side, and most blend
// none: edges stay sharp and the rows keep even heights to the eye. Every output pixel depends
// on at most 2 x 2 page pixels, so a change on the page is redrawn in the few output pixels
// that read it, and nothing else is touched.
//
// Plain arithmetic on 32-bit pixels of four 8-bit channels (in any order): no SDL here, so that
// it can be checked without a display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/page.h"
#include "platform/sdl/geometry.h"

namespace torvel::platform::sdl {

// One output pixel along one side: page pixel `first`, blended with `second` by `weight`
// 256ths (0 when the pixel shows `first` alone; then `second` equals `first`).
struct Tap {
  int first = 0;
  int second = 0;
  std::uint32_t weight = 0;
  friend bool operator==(const Tap&, const Tap&) = default;
};

// The taps of `shown` output pixels that show `page` page pixels along one side.
std::vector<Tap> axisTaps(int shown, int page);

// The 16 colours as 32-bit pixels of the output.
using Palette32 = std::array<std::uint32_t, 16>;

// Blends two pixels channel by channel: `weight` 256ths of `b`, the rest of `a`, rounded.
inline std::uint32_t blendPixels(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t evens =
      (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t odds =
      ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) >> 8) &
      0x00FF00FFu;
  return evens | (odds << 8);
}

// The picture of the page in an output of a given size: where it goes and how each of its
// pixels is made.
class PageScaler {
 public:
  PageScaler() = default;
  PageScaler(Size output, Aspect aspect);

  Size output() const { return output_; }
  // The letterboxed rectangle the page fills; the rest of the output stays black.
  Rect picture() const { return picture_; }

  // The output rectangle of every pixel that reads a page pixel of `area` (page coordinates,
  // inside the page); empty when none does.
  Rect affected(const Rect& area) const;

  // Writes the output pixels of `out` (inside picture()) from `page`. `pixels` is the whole
  // output, `pitch` pixels from one row to the next.
  void render(const Page& page, const Palette32& palette, const Rect& out, std::uint32_t* pixels,
              std::size_t pitch) const;

 private:
  // Along one side: for each page pixel, the first output pixel that reads it or a later page
  // pixel, and the number of output pixels that read it or an earlier one.
  struct Reach {
    std::vector<int> firstReading;
    std::vector<int> endReading;
  };
  static Reach reachOf(const std::vector<Tap>& taps, int page);
  void scaleRow(Page::ConstRow row, const Palette32& palette, int x0, int x1,
                std::uint32_t* out) const;

  Size output_;
  Rect picture_;
  std::vector<Tap> xTaps_, yTaps_;
  Reach xReach_, yReach_;
  mutable std::vector<std::uint32_t> second_;  // the second row of a blended output row
};

// The areas where a page differs from the page last shown, as a few rectangles in page
// coordinates, each drawn tight around its differences. None when the pages are equal.
std::vector<Rect> changedAreas(const Page& now, const Page& before);

}  // namespace torvel::platform::sdl
