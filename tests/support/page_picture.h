// SPDX-License-Identifier: MIT
// A page as its pictures show it at a shape: colour numbers, row by row, the same for a PNG
// picture, a frame of a GIF recording and the window's picture keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/picture.h"
#include "platform/page.h"

namespace torvel::testing {

inline std::vector<std::uint8_t> pictureOf(const platform::Page& page,
                                           platform::PictureAspect aspect) {
  const platform::PictureSize size = platform::pictureSize(aspect);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    platform::pictureRow(page, aspect, y, 0, size.width,
                         out.data() + static_cast<std::size_t>(y) * size.width);
  }
  return out;
}

}  // namespace torvel::testing
