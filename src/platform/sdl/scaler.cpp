// SPDX-License-Identifier: MIT
#include "platform/sdl/scaler.h"

#include <algorithm>
#include <cstring>

namespace torvel::platform::sdl {

std::vector<Tap> axisTaps(int shown, int page) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(shown, 0)));
  if (shown <= 0 || page <= 0) return taps;
  const int factor = prescaleFactor(shown, page, 0);
  const std::int64_t enlarged = std::int64_t{page} * factor;
  for (int o = 0; o < shown; ++o) {
    // The centre of output pixel o in the enlarged image, in 256ths of its pixels, measured
    // from the centre of its first pixel: linear sampling blends the two pixels around it.
    std::int64_t at = (2 * std::int64_t{o} + 1) * enlarged * 256 / (2 * std::int64_t{shown}) - 128;
    at = std::clamp<std::int64_t>(at, 0, (enlarged - 1) * 256);
    const std::int64_t near = at >> 8;
    const std::int64_t far = std::min(near + 1, enlarged - 1);
    Tap& tap = taps[static_cast<std::size_t>(o)];
    tap.first = static_cast<int>(near / factor);
    tap.second = static_cast<int>(far / factor);
    tap.weight = static_cast<std::uint32_t>(at & 255);
    if (tap.first == tap.second || tap.weight == 0) {
      tap.second = tap.first;
      tap.weight = 0;
    }
  }
  return taps;
}

PageScaler::PageScaler(Size output, Aspect aspect)
    : output_(output),
      picture_(letterbox(output, aspect)),
      xTaps_(axisTaps(picture_.w, kPageWidth)),
      yTaps_(axisTaps(picture_.h, kPageHeight)),
      xReach_(reachOf(xTaps_, kPageWidth)),
      yReach_(reachOf(yTaps_, kPageHeight)) {}

// Both pixels of a tap grow with the output pixel, so the output pixels that read a run of
// page pixels are a run too.
PageScaler::Reach PageScaler::reachOf(const std::vector<Tap>& taps, int page) {
  const int count = static_cast<int>(taps.size());
  Reach reach;
  reach.firstReading.resize(static_cast<std::size_t>(page));
  reach.endReading.resize(static_cast<std::size_t>(page));
  int o = 0;
  for (int c = 0; c < page; ++c) {
    while (o < count && taps[static_cast<std::size_t>(o)].second < c) ++o;
    reach.firstReading[static_cast<std::size_t>(c)] = o;
  }
  o = 0;
  for (int c = 0; c < page; ++c) {
    while (o < count && taps[static_cast<std::size_t>(o)].first <= c) ++o;
    reach.endReading[static_cast<std::size_t>(c)] = o;
  }
  return reach;
}

Rect PageScaler::affected(const Rect& area) const {
  const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
  const int x1 = std::min(area.x + area.w, kPageWidth) - 1;
  const int y1 = std::min(area.y + area.h, kPageHeight) - 1;
  if (x1 < x0 || y1 < y0 || picture_.w == 0 || picture_.h == 0) return {};
  const int ox0 = xReach_.firstReading[static_cast<std::size_t>(x0)];
  const int ox1 = xReach_.endReading[static_cast<std::size_t>(x1)];
  const int oy0 = yReach_.firstReading[static_cast<std::size_t>(y0)];
  const int oy1 = yReach_.endReading[static_cast<std::size_t>(y1)];
  if (ox1 <= ox0 || oy1 <= oy0) return {};
  return {picture_.x + ox0, picture_.y + oy0, ox1 - ox0, oy1 - oy0};
}

void PageScaler::scaleRow(Page::ConstRow row, const Palette32& palette, int x0, int x1,
                          std::uint32_t* out) const {
  const Tap* taps = xTaps_.data() - picture_.x;
  for (int x = x0; x < x1; ++x) {
    const Tap& tap = taps[x];
    const std::uint32_t a = palette[row[static_cast<std::size_t>(tap.first)] & 15u];
    out[x] =
        tap.weight == 0
            ? a
            : blendPixels(a, palette[row[static_cast<std::size_t>(tap.second)] & 15u], tap.weight);
  }
}

void PageScaler::render(const Page& page, const Palette32& palette, const Rect& out,
                        std::uint32_t* pixels, std::size_t pitch) const {
  const int x0 = std::max(out.x, picture_.x);
  const int x1 = std::min(out.x + out.w, picture_.x + picture_.w);
  const int y0 = std::max(out.y, picture_.y);
  const int y1 = std::min(out.y + out.h, picture_.y + picture_.h);
  if (x1 <= x0 || y1 <= y0) return;
  if (second_.size() < static_cast<std::size_t>(output_.w)) {
    second_.resize(static_cast<std::size_t>(output_.w));
  }
  for (int y = y0; y < y1; ++y) {
    const Tap& tap = yTaps_[static_cast<std::size_t>(y - picture_.y)];
    std::uint32_t* dst = pixels + static_cast<std::size_t>(y) * pitch;
    scaleRow(page.row(tap.first), palette, x0, x1, dst);
    if (tap.weight == 0) continue;
    scaleRow(page.row(tap.second), palette, x0, x1, second_.data());
    for (int x = x0; x < x1; ++x) {
      dst[x] = blendPixels(dst[x], second_[static_cast<std::size_t>(x)], tap.weight);
    }
  }
}

namespace {

// The pages are compared in tiles of 32 pixels by one text row; the changed tiles of a tile
// row are joined into runs, and runs of equal extent on consecutive tile rows into one area.
constexpr int kTileWidth = 32;
constexpr int kTileHeight = 14;
constexpr int kTileColumns = kPageWidth / kTileWidth;
constexpr int kTileRows = kPageHeight / kTileHeight;
static_assert(kTileColumns * kTileWidth == kPageWidth && kTileRows * kTileHeight == kPageHeight);

// Inclusive bounds of the differences seen so far; empty while x0 > x1.
struct Bounds {
  int x0 = kPageWidth, y0 = kPageHeight, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0; }
  void add(const Bounds& b) {
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
  Rect rect() const { return {x0, y0, x1 - x0 + 1, y1 - y0 + 1}; }
};

}  // namespace

std::vector<Rect> changedAreas(const Page& now, const Page& before) {
  std::array<std::array<Bounds, kTileColumns>, kTileRows> tiles{};
  bool any = false;
  for (int y = 0; y < kPageHeight; ++y) {
    const std::uint8_t* a = now.row(y).data();
    const std::uint8_t* b = before.row(y).data();
    if (std::memcmp(a, b, kPageWidth) == 0) continue;
    any = true;
    for (int t = 0; t < kTileColumns; ++t) {
      const int left = t * kTileWidth;
      if (std::memcmp(a + left, b + left, kTileWidth) == 0) continue;
      int first = left, last = left + kTileWidth - 1;
      while (a[first] == b[first]) ++first;
      while (a[last] == b[last]) --last;
      tiles[static_cast<std::size_t>(y / kTileHeight)][static_cast<std::size_t>(t)].add(
          {first, y, last, y});
    }
  }
  std::vector<Rect> areas;
  if (!any) return areas;

  // The runs of the tile row above, still open for joining: first and last tile column, and
  // the bounds of their differences so far.
  struct Run {
    int from, to;
    Bounds bounds;
  };
  std::vector<Run> open, next;
  for (const auto& tileRow : tiles) {
    next.clear();
    for (int t = 0; t < kTileColumns;) {
      if (tileRow[static_cast<std::size_t>(t)].empty()) {
        ++t;
        continue;
      }
      Run run{t, t, {}};
      while (t < kTileColumns && !tileRow[static_cast<std::size_t>(t)].empty()) {
        run.bounds.add(tileRow[static_cast<std::size_t>(t)]);
        run.to = t++;
      }
      for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->from == run.from && it->to == run.to) {
          run.bounds.add(it->bounds);
          open.erase(it);
          break;
        }
      }
      next.push_back(run);
    }
    for (const Run& run : open) areas.push_back(run.bounds.rect());
    open.swap(next);
  }
  for (const Run& run : open) areas.push_back(run.bounds.rect());
  return areas;
}

}  // namespace torvel::platform::sdl
