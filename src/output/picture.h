// SPDX-License-Identifier: MIT
// The shapes a picture of a page can take. 1:1 is the page itself, 640 x 350. 4:3 is the page
// as the display showed it, 1280 x 960: every column twice and every row two or three times
// (nearest sampling), so no row is lost, the colours stay the 16 of the palette and the discs
// look round.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/page.h"

namespace torvel::platform {

enum class PictureAspect { square, fourThree };

struct PictureSize {
  int width = kPageWidth;
  int height = kPageHeight;
};

constexpr PictureSize pictureSize(PictureAspect aspect) {
  return aspect == PictureAspect::square ? PictureSize{} : PictureSize{1280, 960};
}

// The page row shown in picture row y.
constexpr int pageRowOf(PictureAspect aspect, int y) {
  return aspect == PictureAspect::square ? y : y * kPageHeight / 960;
}

// The first picture row that shows page row `row` (row may be kPageHeight: the picture's end).
constexpr int firstPictureRow(PictureAspect aspect, int row) {
  return aspect == PictureAspect::square ? row : (row * 960 + kPageHeight - 1) / kPageHeight;
}

// Picture row y, columns [x0, x1) of the picture, into `out` (x1 - x0 colour numbers).
void pictureRow(const Page& page, PictureAspect aspect, int y, int x0, int x1, std::uint8_t* out);

}  // namespace torvel::platform
