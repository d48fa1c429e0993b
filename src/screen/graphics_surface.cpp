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

// The fill looks at a row through windows of 16 pixels; any window starting at a column from 0
// to kLastWindow lies inside its row.
constexpr int kWindow = 16;
constexpr int kLastWindow = kScreenWidth - kWindow;

// Bits lo..hi (0 <= lo, hi <= 15) set.
unsigned lanes(int lo, int hi) {
  return (2U << hi) - (1U << lo);
}

// The pixels that stop a fill: those in the border colour.
class Closed {
 public:
#ifdef __SSE2__
  explicit Closed(std::uint8_t border) : border_(_mm_set1_epi8(static_cast<char>(border))) {}
  // Bit i set when pixel p[i] is closed, for the 16 pixels from p.
  unsigned bits(const std::uint8_t* p) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, border_)));
  }

 private:
  __m128i border_;
#else
  explicit Closed(std::uint8_t border) : border_(border) {}
  unsigned bits(const std::uint8_t* p) const {
    unsigned out = 0;
    for (int i = 0; i < kWindow; ++i) out |= unsigned{p[i] == border_} << i;
    return out;
  }

 private:
  std::uint8_t border_;
#endif
};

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

// The first closed column from x on, or kScreenWidth.
int firstClosed(const std::uint8_t* row, int x, const Closed& closed) {
  while (x <= kLastX) {
    const int base = std::min(x, kLastWindow);
    const unsigned hit = closed.bits(row + base) & lanes(x - base, 15);
    if (hit != 0) return base + std::countr_zero(hit);
    x = base + kWindow;
  }
  return kScreenWidth;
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

// The circle's arithmetic is signed 32-bit with wrap-around; forming each result in 64 bits and
// wrapping it keeps that exact without relying on overflow, which C++ leaves undefined.
std::int32_t wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Walks the integer ellipse with semi-axes a and b (1 to 6553, so K = 100 * max(a, b)^2 fits in
// 32 bits) through its first quadrant, from (0, b) to (a, 0), calling visit(x, y) at each point.
// Every step is decided without a branch: the decisions follow the curve and no predictor can.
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

// Sets columns left..right of a row to colour, sixteen pixels a store where the run allows.
void paintRun(std::uint8_t* row, int left, int right, std::uint8_t colour) {
#ifdef __SSE2__
  if (right - left + 1 >= kWindow) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(colour));
    for (int x = left; x + kWindow - 1 <= right; x += kWindow) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), v);
    }
    // The last window ends at the run's end, overlapping the one before it.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + right - (kWindow - 1)), v);
    return;
  }
#endif
  for (int x = left; x <= right; ++x) row[x] = colour;
}

}  // namespace

GraphicsSurface::GraphicsSurface(platform::Platform& platform, std::size_t seedCapacity)
    : platform_(platform), seeds_(seedCapacity), seedCapacity_(seedCapacity), runs_(kMaxFillRuns) {}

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

// The integer ellipse A*x^2 + B*y^2 = K, stepped from the top of the outline: first along x while
// the curve is flatter than 45 degrees (Sx < Sy), then along y down to the horizontal axis. Each
// step plots the point in all four quadrants; on a circle wholly on the page no pixel needs a
// test, so the common case writes straight into the rows.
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
  // From here a and b are the positive semi-axes, at most 6553.
  if (cx - a >= 0 && cx + a <= kLastX && cy - b >= 0 && cy + b <= kLastY) {
    std::uint8_t* const centre = activePageData().row(cy).data() + cx;
    traceEllipse(ua, ub, [=](int px, int py) {
      const int down = py * kScreenWidth;
      centre[down + px] = c;
      centre[down - px] = c;
      centre[px - down] = c;
      centre[-px - down] = c;
    });
  } else {
    traceEllipse(ua, ub, [&](int px, int py) {
      plot(cx + px, cy + py, c);
      plot(cx - px, cy + py, c);
      plot(cx + px, cy - py, c);
      plot(cx - px, cy - py, c);
    });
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
// like a border does, whatever the fill colour; every run goes into runs_, and a fill in another
// colour repaints them at the end. In between the page is not shown: the display reads it only
// at refresh.
//
// Why kDefaultSeedCapacity (and runs_) is enough: a run is widened over every open pixel next
// to it, so the first run taken from a maximal stretch of non-border pixels of a row covers the
// whole stretch, and no stretch is taken twice. A row holds at most 320 such stretches (each is
// followed by a border pixel or the edge), so no fill of the page can take more than 350 * 320
// runs in all, let alone hold that many seeds pending. Returns false when the store ran full.
bool GraphicsSurface::fillFrom(int x0, int y0, std::uint8_t border) {
  platform::Page& page = activePageData();
  const Closed closed{border};
  std::size_t pending = 0;
  bool full = false;
  // Widens the open pixel (x, y) to its run, paints it and pushes it as a seed found from the run
  // `parent`; returns the run's last column.
  auto take = [&](int x, int y, std::uint32_t parent) {
    std::uint8_t* row = page.row(y).data();
    const int left = lastClosed(row, x, closed) + 1;
    const int right = firstClosed(row, x, closed) - 1;
    if (pending == seedCapacity_) {
      full = true;
      return kLastX;  // ends the scan; the fill stops
    }
    paintRun(row, left, right, border);
    seeds_[pending++] = {static_cast<std::uint32_t>(runCount_), parent};
    runs_[runCount_++] = {static_cast<std::int16_t>(y), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(right)};
    peakSeeds_ = std::max(peakSeeds_, pending);
    return right;
  };
  // Takes every run of open pixels of row y that starts within columns from..to.
  auto scan = [&](int y, int from, int to, std::uint32_t parent) {
    if (y < 0 || y > kLastY) return;
    const std::uint8_t* row = page.row(y).data();
    for (int x = firstOpen(row, from, to, closed); x <= to && !full;
         x = firstOpen(row, x, to, closed)) {
      x = take(x, y, parent) + 2;  // the pixel after a run is closed
    }
  };
  runCount_ = 0;
  take(x0, y0, kNoParent);
  while (pending > 0 && !full) {
    const Seed s = seeds_[--pending];
    const Run run = runs_[s.run];
    if (s.parent == kNoParent) {  // the first run: nothing of its rows is known
      scan(run.y - 1, run.left, run.right, s.run);
      scan(run.y + 1, run.left, run.right, s.run);
      continue;
    }
    const Run from = runs_[s.parent];
    const int dir = run.y - from.y;
    scan(run.y + dir, run.left, run.right, s.run);
    scan(run.y - dir, run.left, std::min<int>(run.right, from.left - 1), s.run);
    scan(run.y - dir, std::max<int>(run.left, from.right + 1), run.right, s.run);
  }
  return !full;
}

void GraphicsSurface::floodFill(Ext x, Ext y, Ext fillColour, Ext borderColour) {
  const int sx = num::toInt16(x), sy = num::toInt16(y);
  const std::uint8_t fill = colourOf(fillColour), border = colourOf(borderColour);
  requireMode();
  if (!onScreen(sx, sy) || getPixel(sx, sy) == border) return;
  const bool finished = fillFrom(sx, sy, border);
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
