// SPDX-License-Identifier: MIT
// The graphics surface: two 640 x 350 pages of 16 colours, one drawn on (active) and one
// shown (visual), with the drawing operations the program uses.
//
// Every drawing operation takes reals, rounds each argument to a pixel (half to even) before
// anything else and clips to the page, so each primitive only loops over the pixels it sets.
// The surface owns every pixel write: the text console paints its character cells, scrolls its
// window and the line input inverts its block cursor through the cell operations below, so
// the page rules (the active page, the mode being set) live here alone. The surface does not
// know about text: a glyph is just a pattern of 8 x 14 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "numeric/numeric.h"
#include "platform/page.h"
#include "platform/platform.h"
#include "screen/font.h"

namespace torvel::screen {

inline constexpr int kScreenWidth = platform::kPageWidth;
inline constexpr int kScreenHeight = platform::kPageHeight;
inline constexpr int kGraphicsMode = 9;

// Enough pending seeds for any fill of a 640 x 350 page: at most one per run of a row, and a
// row holds at most 320 runs (see fillFrom).
inline constexpr std::size_t kDefaultSeedCapacity =
    static_cast<std::size_t>(kScreenHeight) * (kScreenWidth / 2);

class GraphicsSurface {
 public:
  explicit GraphicsSurface(platform::Platform& platform,
                           std::size_t seedCapacity = kDefaultSeedCapacity);

  // The first call, with the mode alone: enters mode 9, clears both pages, pages 0/0.
  void selectScreen(Ext mode);
  // Every later call: the mode (already in force) and the active and visual pages.
  void selectScreen(Ext mode, Ext colourSwitch, Ext activePage, Ext visualPage);

  void clearScreen();
  void setClearHook(std::function<void()> hook);

  void drawBox(Ext x1, Ext y1, Ext x2, Ext y2, Ext colour);
  void fillBox(Ext x1, Ext y1, Ext x2, Ext y2, Ext colour);
  void drawCircle(Ext x, Ext y, Ext radius, Ext colour);
  void floodFill(Ext x, Ext y, Ext fillColour, Ext borderColour);

  // One pixel of the active page; integer coordinates on the screen.
  void setPixel(int x, int y, int colour);
  int getPixel(int x, int y) const;

  // Cell operations of the active page, on the 8 x 14-pixel cell whose top left pixel is
  // (left, top); the cell must lie on the screen. Like setPixel they leave showing the
  // change to the caller, which refreshes once per output request.
  // Repaints the whole cell: the pattern's set bits in `ink`, every other pixel colour 0.
  void drawGlyph(int left, int top, const Glyph& pattern, int ink);
  // Changes every pixel's colour c of the cell to 15 - c; doing it twice restores the cell.
  void invertCell(int left, int top);
  // Moves pixel rows top + lines .. bottom - 1 up by `lines` and fills the `lines` rows
  // above `bottom` with colour 0; rows outside top .. bottom - 1 stay as they are.
  void scrollUp(int top, int bottom, int lines);

  // Gives the display back; once, when the program ends. Safe to call when no mode is set: the
  // platform is closed only if the first selectScreen opened it, and only once.
  void closeScreen();

  bool modeSelected() const { return modeSelected_; }
  int activePage() const { return active_; }
  int visualPage() const { return pages_.visual; }
  const platform::Page& page(int n) const { return pages_.page[static_cast<std::size_t>(n)]; }
  const platform::PageSet& pages() const { return pages_; }
  platform::Platform& platform() { return platform_; }

  // The largest number of seeds any fill so far had pending at once (for tests and tuning).
  std::size_t peakSeeds() const { return peakSeeds_; }

 protected:
  // The pixels of the active page. Only the surface writes them; tests that must set up a page
  // pixel by pixel reach them through a subclass.
  platform::Page& activePageData() { return pages_.page[static_cast<std::size_t>(active_)]; }

 private:
  void requireMode() const;
  void hline(int x1, int x2, int y, std::uint8_t colour);  // callers clip nothing; it clips
  void vline(int x, int y1, int y2, std::uint8_t colour);
  void plot(int x, int y, std::uint8_t colour);  // skips pixels off the page
  void visualChanged();
  void drawnOn();  // a primitive finished: show it if it went to the visual page
  void enterMode();
  bool fillFrom(int x, int y, std::uint8_t border, bool keepRuns);
  struct Outline;
  const Outline& outline(std::uint16_t a, std::uint16_t b);

  platform::Platform& platform_;
  platform::PageSet pages_;
  int active_ = 0;
  bool modeSelected_ = false;
  bool opened_ = false;
  bool closed_ = false;
  std::function<void()> clearHook_;

  // A pending seed of the fill: a painted run whose neighbour rows are still to be examined,
  // and the run of the row `dir` above or below it that it was found from (whose columns in
  // that row are known to be painted); dir is 0 for the first run, which has none. Packed into
  // one word, so that a seed taken right after it was put is read back as it was written.
  struct Seed {
    std::uint64_t bits;
    static Seed of(int y, int left, int right, int dir, int parentLeft, int parentRight) {
      return {static_cast<std::uint64_t>(y) | static_cast<std::uint64_t>(left) << 10 |
              static_cast<std::uint64_t>(right) << 20 |
              static_cast<std::uint64_t>(parentLeft) << 30 |
              static_cast<std::uint64_t>(parentRight) << 40 |
              static_cast<std::uint64_t>(dir + 1) << 50};
    }
    int field(int n) const { return static_cast<int>(bits >> (10 * n) & 1023); }
    int y() const { return field(0); }
    int left() const { return field(1); }
    int right() const { return field(2); }
    int parentLeft() const { return field(3); }
    int parentRight() const { return field(4); }
    int dir() const { return field(5) - 1; }
  };
  // A run of one row that a fill has painted.
  struct Run {
    std::int16_t y, left, right;
  };
  // No fill paints more runs than this (see fillFrom).
  static constexpr std::size_t kMaxFillRuns = kScreenHeight * (kScreenWidth / 2);
  // Both stores are set aside in advance, uninitialised; the fill never allocates.
  std::unique_ptr<Seed[]> seeds_;
  std::size_t seedCapacity_;
  std::size_t peakSeeds_ = 0;
  std::unique_ptr<Run[]> runs_;  // every run of the running fill, when it repaints them
  std::size_t runCount_ = 0;

  // The outlines of the last few circle sizes drawn: the program draws the same few over and
  // over (see drawCircle).
  struct OutlineRow {
    std::int32_t dy, x0, x1;  // the points (x0..x1, dy) of the first quadrant
  };
  struct Outline {
    std::uint16_t a = 0, b = 0;
    std::vector<OutlineRow> rows;
    std::vector<std::int32_t> offsets;            // every pixel, from the centre, on a page's rows
    std::int32_t width = 0, top = 0, bottom = 0;  // the extent of the points from the centre
  };
  static constexpr std::size_t kOutlines = 8;
  std::array<Outline, kOutlines> outlines_;
  std::size_t nextOutline_ = 0;
};

}  // namespace torvel::screen
