// SPDX-License-Identifier: MIT
// The display's pages: 640 x 350 colour numbers each, and the 16 colours that show them.
//
// The graphics surface owns a PageSet and draws into it; a platform backend only reads it to
// show the visual page or to write a picture of a page.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace torvel::platform {

inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 350;

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard 16-colour default palette; colour n shows as kPalette[n].
inline constexpr std::array<Rgb, 16> kPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// One page: a row-major array of colour numbers 0..15.
class Page {
 public:
  using Row = std::span<std::uint8_t, kPageWidth>;
  using ConstRow = std::span<const std::uint8_t, kPageWidth>;

  // The pixels of row y; y must be 0..349 (callers clip).
  Row row(int y) { return Row(&pixels_[static_cast<std::size_t>(y) * kPageWidth], kPageWidth); }
  ConstRow row(int y) const {
    return ConstRow(&pixels_[static_cast<std::size_t>(y) * kPageWidth], kPageWidth);
  }
  std::uint8_t at(int x, int y) const { return row(y)[static_cast<std::size_t>(x)]; }
  void fill(std::uint8_t colour) { pixels_.fill(colour); }
  const std::uint8_t* data() const { return pixels_.data(); }
  friend bool operator==(const Page&, const Page&) = default;

 private:
  std::array<std::uint8_t, static_cast<std::size_t>(kPageWidth) * kPageHeight> pixels_{};
};

// The two pages and which one the display shows.
struct PageSet {
  std::array<Page, 2> page;
  int visual = 0;
  const Page& shown() const { return page[static_cast<std::size_t>(visual)]; }
};

}  // namespace torvel::platform
