// SPDX-License-Identifier: MIT
// The graphics surface: mode and page selection, the conversion of real arguments to pixels,
// clipping, and the drawing primitives.
//
// Each public operation converts all its arguments first (half to even, 16-bit range), then
// checks that a mode is in force, then draws with integer arithmetic only. Clipping lives in
// hline, vline and plot, so the primitives above them never test the page bounds themselves.

#include "screen/graphics_surface.h"

#include <algorithm>
#include <bit>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>  // part of every x86-64 processor
#endif

namespace torvel::screen {
namespace {

constexpr int kLastX = kScreenWidth - 1;
constexpr int kLastY = kScreenHeight - 1;

// The circle's vertical flattening, held as a single-precision real like every stored value.
constexpr float kAspect = 0.73F;

// A colour argument: rounded like any other argument, then its low four bits.
std::uint8_t colourOf(Ext colour) {
  return static_cast<std::uint8_t>(num::toInt16(colour) & 15);
}

bool onScreen(int x, int y) {
  return x >= 0 && x <= kLastX && y >= 0 && y <= kLastY;
}

// The fill and the circle look at a row through windows of 16 pixels; any window starting at a
// column from 0 to kLastWindow lies inside its row.
constexpr int kWindow = 16;
constexpr int kLastWindow = kScreenWidth - kWindow;

// Bits lo..hi (0 <= lo, hi <= 15) set.
unsigned lanes(int lo, int hi) {
  return (2U << hi) - (1U << lo);
}

#ifdef __SSE2__
// The pixels that stop a fill: those in the border colour.
class Closed {
 public:
  explicit Closed(std::uint8_t border) : border_(_mm_set1_epi8(static_cast<char>(border))) {}
  // Bit i set when pixel p[i] is closed, for the 16 pixels from p.
  unsigned bits(const std::uint8_t* p) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, border_)));
  }

 private:
  __m128i border_;
};

// Sets the 16 pixels from p to colour.
void paintWindow(std::uint8_t* p, std::uint8_t colour) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_set1_epi8(static_cast<char>(colour)));
}

// Sets pixels lo..hi (0 <= lo <= hi <= 15) of the 16 from p to colour and leaves the others as
// they were: one load and one store, whatever the length.
void paintLanes(std::uint8_t* p, int lo, int hi, std::uint8_t colour) {
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i inside =
      _mm_and_si128(_mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(lo - 1))),
                    _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(hi + 1))));
  auto* window = reinterpret_cast<__m128i*>(p);
  const __m128i old = _mm_loadu_si128(window);
  _mm_storeu_si128(window,
                   _mm_or_si128(_mm_and_si128(inside, _mm_set1_epi8(static_cast<char>(colour))),
                                _mm_andnot_si128(inside, old)));
}
#else
class Closed {
 public:
  explicit Closed(std::uint8_t border) : border_(border) {}
  unsigned bits(const std::uint8_t* p) const {
    unsigned out = 0;
    for (int i = 0; i < kWindow; ++i) out |= unsigned{p[i] == border_} << i;
    return out;
  }

 private:
  std::uint8_t border_;
};

void paintWindow(std::uint8_t* p, std::uint8_t colour) {
  for (int i = 0; i < kWindow; ++i) p[i] = colour;
}

void paintLanes(std::uint8_t* p, int lo, int hi, std::uint8_t colour) {
  for (int i = lo; i <= hi; ++i) p[i] = colour;
}
#endif

// The first open column from x up to last, or last + 1 when there is none.
int firstOpen(const std::uint8_t* row, int x, int last, const Closed& closed) {
  while (x <= last) {
    const int base = std::min(x, kLastWindow);
    const unsigned open = ~closed.bits(row + base) & lanes(x - base, std::min(last - base, 15));
    if (open != 0) return base + std::countr_zero(open);
    x = base + kWindow;
  }
  return last + 1;
}

// The last closed column at or before x, or -1.
int lastClosed(const std::uint8_t* row, int x, const Closed& closed) {
  while (x >= 0) {
    const int base = std::max(x - 15, 0);
    const unsigned hit = closed.bits(row + base) & lanes(0, x - base);
    if (hit != 0) return base + 31 - std::countl_zero(hit);
    x = base - 1;
  }
  return -1;
}

// Sets columns left..right (left <= right) of a row to colour, sixteen pixels a store.
void paintRun(std::uint8_t* row, int left, int right, std::uint8_t colour) {
  if (right - left + 1 < kWindow) {
    const int base = std::min(left, kLastWindow);
    paintLanes(row + base, left - base, right - base, colour);
    return;
  }
  for (int x = left; x + kWindow - 1 <= right; x += kWindow) paintWindow(row + x, colour);
  // The last window ends at the run's end, overlapping the one before it.
  paintWindow(row + right - (kWindow - 1), colour);
}

// Paints the open pixels of a row from the open column x up to the next closed pixel or the
// row's end, looking at each window once; returns the last column painted.
int paintOpenFrom(std::uint8_t* row, int x, const Closed& closed, std::uint8_t colour) {
  for (; x <= kLastWindow; x += kWindow) {
    const unsigned hit = closed.bits(row + x);
    if (hit != 0) {
      const int end = x + std::countr_zero(hit);  // the first closed column
      if (end > x) paintLanes(row + x, 0, end - 1 - x, colour);
      return end - 1;
    }
    paintWindow(row + x, colour);
  }
  if (x > kLastX) return kLastX;
  // The row's last window, which starts before x.
  const unsigned hit = closed.bits(row + kLastWindow) & lanes(x - kLastWindow, 15);
  const int end = hit != 0 ? kLastWindow + std::countr_zero(hit) : kScreenWidth;
  if (end > x) paintLanes(row + kLastWindow, x - kLastWindow, end - 1 - kLastWindow, colour);
  return end - 1;
}

// The circle's arithmetic is signed 32-bit with wrap-around; forming each result in 64 bits and
// wrapping it keeps that exact without relying on overflow, which C++ leaves undefined.
std::int32_t wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Walks the integer ellipse with semi-axes a and b (1 to 6553, so K = 100 * max(a, b)^2 fits in
// 32 bits) through its first quadrant, from (0, b) to (a, 0), calling visit(x, y) at each point.
// Each step moves x up by one, y down by one, or both, so the points of one row follow each
// other. Every step is decided without a branch: the decisions follow the curve and no
// predictor can.
template <typename Visit>
void traceEllipse(std::uint16_t a, std::uint16_t b, Visit visit) {
  const std::uint32_t m = std::max(a, b);
  const std::uint32_t k = 100 * m * m;
  const std::int32_t bigA = wrap32(k / a / a), bigB = wrap32(k / b / b);
  std::int32_t px = 0, py = b;
  std::int32_t d = wrap32(std::int64_t{bigB} * b * b - std::int64_t{k});
  std::int32_t sx = 0, sy = wrap32(std::int64_t{2} * bigB * b);
  do {
    visit(px, py);
    const std::int32_t ex = wrap32(std::int64_t{sx} + bigA), ey = wrap32(std::int64_t{sy} - bigB);
    const bool down = wrap32(std::int64_t{2} * d + std::int64_t{2} * ex) >= ey;
    py -= down;
    d = wrap32(std::int64_t{d} - (down ? ey : 0) + ex);
    sy = down ? wrap32(std::int64_t{ey} - bigB) : sy;
    ++px;
    sx = wrap32(std::int64_t{ex} + bigA);
  } while (sx < sy);
  do {
    visit(px, py);
    const std::int32_t ex = wrap32(std::int64_t{sx} + bigA), ey = wrap32(std::int64_t{sy} - bigB);
    // >> on a signed value is the floor of ex / 2.
    const bool across = wrap32(std::int64_t{ex >> 1} + d) <= ey;
    px += across;
    d = wrap32(std::int64_t{d} + (across ? ex : 0) - ey);
    sx = across ? wrap32(std::int64_t{ex} + bigA) : sx;
    --py;
    sy = wrap32(std::int64_t{ey} - bigB);
  } while (py >= 0);
}

}  // namespace

// The stores are written before they are read: left uninitialised, as
// std::make_unique_for_overwrite leaves them (which emscripten's library lacks).
GraphicsSurface::GraphicsSurface(platform::Platform& platform, std::size_t seedCapacity)
    : platform_(platform),
      seeds_(new Seed[seedCapacity]),
      seedCapacity_(seedCapacity),
      runs_(new Run[kMaxFillRuns]) {}

void GraphicsSurface::requireMode() const {
  if (!modeSelected_) num::raise(ErrorCode::invalidArgument);
}

void GraphicsSurface::visualChanged() {
  if (opened_) platform_.refresh();
}

void GraphicsSurface::drawnOn() {
  if (active_ == pages_.visual) visualChanged();
}

// Switching the display into mode 9: both pages blank, page 0 drawn on and shown.
void GraphicsSurface::enterMode() {
  pages_.page[0].fill(0);
  pages_.page[1].fill(0);
  active_ = 0;
  pages_.visual = 0;
  modeSelected_ = true;
  if (!opened_) {
    platform_.open(pages_);
    opened_ = true;
  }
  visualChanged();
  if (clearHook_) clearHook_();
}

// A later call with the mode alone changes nothing: the mode is in force already and the pages
// stay as they are.
void GraphicsSurface::selectScreen(Ext mode) {
  const int m = num::toInt16(mode);
  // The display cannot be taken back once it has been given back.
  if (m != kGraphicsMode || closed_) num::raise(ErrorCode::invalidArgument);
  if (!modeSelected_) enterMode();
}

// Page numbers are checked before anything changes, so a rejected call leaves the surface as it
// was. A negative page is as impossible as one above 1.
void GraphicsSurface::selectScreen(Ext mode, Ext colourSwitch, Ext activePage, Ext visualPage) {
  const int m = num::toInt16(mode);
  num::toInt16(colourSwitch);  // no effect in mode 9, but converted like every argument
  const int a = num::toInt16(activePage);
  const int v = num::toInt16(visualPage);
  if (m != kGraphicsMode || closed_) num::raise(ErrorCode::invalidArgument);
  if (a < 0 || a > 1 || v < 0 || v > 1) num::raise(ErrorCode::invalidArgument);
  if (!modeSelected_) enterMode();
  active_ = a;
  pages_.visual = v;
  visualChanged();
}

void GraphicsSurface::clearScreen() {
  requireMode();
  activePageData().fill(0);
  drawnOn();
  if (clearHook_) clearHook_();
}

void GraphicsSurface::setClearHook(std::function<void()> hook) {
  clearHook_ = std::move(hook);
}

void GraphicsSurface::hline(int x1, int x2, int y, std::uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < 0 || y > kLastY || x2 < 0 || x1 > kLastX) return;
  const auto row = activePageData().row(y);
  std::fill(row.begin() + std::max(x1, 0), row.begin() + std::min(x2, kLastX) + 1, colour);
}

void GraphicsSurface::vline(int x, int y1, int y2, std::uint8_t colour) {
  if (y1 > y2) std::swap(y1, y2);
  if (x < 0 || x > kLastX || y2 < 0 || y1 > kLastY) return;
  platform::Page& page = activePageData();
  for (int y = std::max(y1, 0); y <= std::min(y2, kLastY); ++y) {
    page.row(y)[static_cast<std::size_t>(x)] = colour;
  }
}

void GraphicsSurface::plot(int x, int y, std::uint8_t colour) {
  if (onScreen(x, y)) activePageData().row(y)[static_cast<std::size_t>(x)] = colour;
}

void GraphicsSurface::drawBox(Ext x1, Ext y1, Ext x2, Ext y2, Ext colour) {
  const int ax = num::toInt16(x1), ay = num::toInt16(y1);
  const int bx = num::toInt16(x2), by = num::toInt16(y2);
  const std::uint8_t c = colourOf(colour);
  requireMode();
  hline(ax, bx, ay, c);  // top
  vline(bx, ay, by, c);  // right
  hline(ax, bx, by, c);  // bottom
  vline(ax, ay, by, c);  // left
  drawnOn();
}

// A box reaching past the left edge keeps its visible part, like every other clipped drawing.
void GraphicsSurface::fillBox(Ext x1, Ext y1, Ext x2, Ext y2, Ext colour) {
  int ax = num::toInt16(x1), ay = num::toInt16(y1);
  int bx = num::toInt16(x2), by = num::toInt16(y2);
  const std::uint8_t c = colourOf(colour);
  requireMode();
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  for (int y = std::max(ay, 0); y <= std::min(by, kLastY); ++y) hline(ax, bx, y, c);
  drawnOn();
}

// The outline of the ellipse with semi-axes a and b in the first quadrant, row by row, and
// every pixel of all four quadrants as an offset from the centre on a page's rows (each pixel
// once, though the walk meets those on the axes twice). Kept for the last few sizes drawn.
const GraphicsSurface::Outline& GraphicsSurface::outline(std::uint16_t a, std::uint16_t b) {
  for (const Outline& o : outlines_) {
    if (o.a == a && o.b == b && !o.rows.empty()) return o;
  }
  Outline& o = outlines_[nextOutline_];
  nextOutline_ = (nextOutline_ + 1) % kOutlines;
  o.a = a;
  o.b = b;
  o.rows.clear();
  traceEllipse(a, b, [&](std::int32_t px, std::int32_t py) {
    if (!o.rows.empty() && o.rows.back().dy == py) {
      o.rows.back().x1 = px;
    } else {
      o.rows.push_back({py, px, px});
    }
  });
  o.width = o.top = o.bottom = 0;
  o.offsets.clear();
  for (const OutlineRow& row : o.rows) {
    o.width = std::max({o.width, row.x1, -row.x0});
    o.top = std::min({o.top, row.dy, -row.dy});
    o.bottom = std::max({o.bottom, row.dy, -row.dy});
    const std::int32_t below = row.dy * kScreenWidth;
    for (std::int32_t px = row.x0; px <= row.x1; ++px) {
      o.offsets.push_back(below + px);
      if (px != 0) o.offsets.push_back(below - px);
      if (row.dy != 0) o.offsets.push_back(-below + px);
      if (px != 0 && row.dy != 0) o.offsets.push_back(-below - px);
    }
  }
  return o;
}

// The integer ellipse A*x^2 + B*y^2 = K, stepped from the top of the outline: first along x while
// the curve is flatter than 45 degrees (Sx < Sy), then along y down to the horizontal axis; the
// point in the first quadrant stands for its mirror images in the other three. A circle wholly
// on the page writes its pixels straight from the outline's offsets; one reaching off the page
// is drawn row by row, each row's points clipped to the page at once.
void GraphicsSurface::drawCircle(Ext x, Ext y, Ext radius, Ext colour) {
  const int cx = num::toInt16(x), cy = num::toInt16(y);
  int a = num::toInt16(radius);
  // The vertical semi-axis comes from the radius as passed, not from the rounded one.
  int b = num::toInt16(radius * static_cast<Ext>(kAspect));
  const std::uint8_t c = colourOf(colour);
  requireMode();
  if (a == 0) a = 1;
  if (b == 0) b = 1;
  // The semi-axes as unsigned 16-bit numbers: a negative one is huge, and so is its K.
  const auto ua = static_cast<std::uint16_t>(a), ub = static_cast<std::uint16_t>(b);
  const std::uint64_t m = std::max(ua, ub);
  if (100 * m * m > UINT32_MAX) return;  // no circle; not an error
  const Outline& o = outline(ua, ub);
  platform::Page& page = activePageData();
  if (cx - o.width >= 0 && cx + o.width <= kLastX && cy + o.top >= 0 && cy + o.bottom <= kLastY) {
    std::uint8_t* const centre = page.row(cy).data() + cx;
    for (const std::int32_t offset : o.offsets) centre[offset] = c;
  } else {
    // Each row of the quadrant gives a span on each side, in the row below and the row above.
    const auto span = [&](int row, int left, int right) {
      if (row < 0 || row > kLastY) return;
      left = std::max(left, 0);
      right = std::min(right, kLastX);
      if (left <= right) paintRun(page.row(row).data(), left, right, c);
    };
    for (const OutlineRow& row : o.rows) {
      for (const int py : {cy + row.dy, cy - row.dy}) {
        span(py, cx + row.x0, cx + row.x1);
        span(py, cx - row.x1, cx - row.x0);
      }
    }
  }
  drawnOn();
}

// The scan-line fill. A seed here is a run already painted: when a run of open pixels is found
// next to a painted one, it is widened to the full run at once, painted and pushed, and its own
// neighbour rows are examined when it comes off the store. The seed pixel of a run is the first
// open pixel found over the parent's columns, never one beyond them, so the fill is 4-connected.
// The row a run was found from needs no second look over its parent's columns, which are
// painted; only the columns where the run reaches beyond its parent are examined there.
//
// Runs are painted in the border colour while the fill runs, so that its own paint stops it
// like a border does, whatever the fill colour; a fill in another colour keeps every run in
// runs_ and repaints them at the end. In between the page is not shown: the display reads it
// only at refresh.
//
// Each run is found, painted and ended in one pass over its windows: a run found after the
// first column of a scan starts where it was found (the scan has just passed the closed pixel
// before it), and one found after a run starts at least two columns on (the pixel after a run
// is closed). Only a run found at the first column of a scan may reach further to the left.
//
// Why kDefaultSeedCapacity (and runs_) is enough: a run is widened over every open pixel next
// to it, so the first run taken from a maximal stretch of non-border pixels of a row covers the
// whole stretch, and no stretch is taken twice. A row holds at most 320 such stretches (each is
// followed by a border pixel or the edge), so no fill of the page can take more than 350 * 320
// runs in all, let alone hold that many seeds pending. Returns false when the store ran full.
bool GraphicsSurface::fillFrom(int x0, int y0, std::uint8_t border, bool keepRuns) {
  platform::Page& page = activePageData();
  const Closed closed{border};
  std::size_t pending = 0;
  bool full = false;
  // Takes every run of open pixels of row y that starts within columns from..to, each found
  // from the run `parent` of the row y - dir.
  const auto scan = [&](int y, int from, int to, const Seed& parent, int dir) {
    if (full || from > to || y < 0 || y > kLastY) return;
    std::uint8_t* const row = page.row(y).data();
    int x = firstOpen(row, from, to, closed);
    if (x > to) return;
    int left = x == from ? lastClosed(row, x, closed) + 1 : x;
    for (;;) {
      if (pending == seedCapacity_) {
        full = true;  // the fill stops
        return;
      }
      if (left < x) paintRun(row, left, x - 1, border);
      const int right = paintOpenFrom(row, x, closed, border);
      seeds_[pending++] = Seed::of(y, left, right, dir, parent.left(), parent.right());
      if (keepRuns) {
        runs_[runCount_++] = {static_cast<std::int16_t>(y), static_cast<std::int16_t>(left),
                              static_cast<std::int16_t>(right)};
      }
      peakSeeds_ = std::max(peakSeeds_, pending);
      if (right + 2 > to) return;
      x = firstOpen(row, right + 2, to, closed);
      if (x > to) return;
      left = x;
    }
  };
  runCount_ = 0;
  // The first run is found from nothing; a "parent" of one column at the start is never looked
  // at, since the first run's neighbours are examined over its whole width.
  const Seed start = Seed::of(y0, x0, x0, 0, 0, 0);
  scan(y0, x0, x0, start, 0);
  while (pending > 0 && !full) {
    const Seed s = seeds_[--pending];
    const int y = s.y(), left = s.left(), right = s.right(), dir = s.dir();
    if (dir == 0) {
      scan(y - 1, left, right, s, -1);
      scan(y + 1, left, right, s, 1);
      continue;
    }
    scan(y + dir, left, right, s, dir);
    scan(y - dir, left, std::min(right, s.parentLeft() - 1), s, -dir);
    scan(y - dir, std::max(left, s.parentRight() + 1), right, s, -dir);
  }
  return !full;
}

void GraphicsSurface::floodFill(Ext x, Ext y, Ext fillColour, Ext borderColour) {
  const int sx = num::toInt16(x), sy = num::toInt16(y);
  const std::uint8_t fill = colourOf(fillColour), border = colourOf(borderColour);
  requireMode();
  if (!onScreen(sx, sy) || getPixel(sx, sy) == border) return;
  const bool finished = fillFrom(sx, sy, border, fill != border);
  if (fill != border) {
    platform::Page& page = activePageData();
    for (std::size_t i = 0; i < runCount_; ++i) {
      paintRun(page.row(runs_[i].y).data(), runs_[i].left, runs_[i].right, fill);
    }
  }
  drawnOn();
  if (!finished) num::raise(ErrorCode::fillStoreFull);
}

void GraphicsSurface::setPixel(int x, int y, int colour) {
  requireMode();
  plot(x, y, static_cast<std::uint8_t>(colour & 15));
}

// Off the screen there is nothing to read; 0 keeps callers that probe the edge simple.
int GraphicsSurface::getPixel(int x, int y) const {
  requireMode();
  if (!onScreen(x, y)) return 0;
  return page(active_).at(x, y);
}

void GraphicsSurface::drawGlyph(int left, int top, const Glyph& pattern, int ink) {
  requireMode();
  const auto colour = static_cast<std::uint8_t>(ink & 15);
  platform::Page& page = activePageData();
  for (int line = 0; line < kGlyphHeight; ++line) {
    auto pixels = page.row(top + line).subspan(static_cast<std::size_t>(left), kGlyphWidth);
    const unsigned bits = pattern[static_cast<std::size_t>(line)];
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool set = (bits >> (kGlyphWidth - 1 - x)) & 1u;
      pixels[static_cast<std::size_t>(x)] = set ? colour : std::uint8_t{0};
    }
  }
}

void GraphicsSurface::invertCell(int left, int top) {
  requireMode();
  platform::Page& page = activePageData();
  for (int y = top; y < top + kGlyphHeight; ++y) {
    for (auto& pixel : page.row(y).subspan(static_cast<std::size_t>(left), kGlyphWidth)) {
      pixel = static_cast<std::uint8_t>(15 - pixel);
    }
  }
}

void GraphicsSurface::scrollUp(int top, int bottom, int lines) {
  requireMode();
  platform::Page& page = activePageData();
  for (int y = top; y + lines < bottom; ++y) {
    const auto from = page.row(y + lines);
    std::copy(from.begin(), from.end(), page.row(y).begin());
  }
  for (int y = std::max(top, bottom - lines); y < bottom; ++y) {
    auto row = page.row(y);
    std::fill(row.begin(), row.end(), std::uint8_t{0});
  }
}

void GraphicsSurface::closeScreen() {
  if (closed_) return;
  closed_ = true;
  modeSelected_ = false;
  if (opened_) platform_.close();
}

}  // namespace torvel::screen
