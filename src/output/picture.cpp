// SPDX-License-Identifier: MIT
#include "output/picture.h"

#include <cstring>

namespace torvel::platform {

void pictureRow(const Page& page, PictureAspect aspect, int y, int x0, int x1, std::uint8_t* out) {
  const auto row = page.row(pageRowOf(aspect, y));
  if (aspect == PictureAspect::square) {
    std::memcpy(out, row.data() + x0, static_cast<std::size_t>(x1 - x0));
    return;
  }
  // Halving the picture's own column, not the offset from x0, keeps pieces aligned: [3, 6) takes
  // page columns 1, 2, 2.
  for (int x = x0; x < x1; ++x) *out++ = row[static_cast<std::size_t>(x / 2)];
}

}  // namespace torvel::platform
