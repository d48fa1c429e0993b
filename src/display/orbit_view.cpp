#include "display/orbit_view.h"

#include "numeric/numeric.h"
#include "screen/graphics_surface.h"

// Statements 3301-3312 name the places a fault can be reported from in the error line.

namespace torvel {

using num::at;
using num::store;
using num::x;

namespace {

// Colour 2 is drawn nowhere else, so the temporary ring is the only border the erasing
// fill meets.
constexpr int kEraseRing = 2;
constexpr int kBlack = 0;

// Removes a disc drawn two steps earlier: its outline again in colour 2, everything inside
// it to black, then the ring itself to black.
void eraseDisc(screen::GraphicsSurface& s, float cx, float cy, float radius) {
  s.drawCircle(x(cx), x(cy), x(radius), kEraseRing);
  s.floodFill(x(cx), x(cy), kBlack, kEraseRing);
  s.drawCircle(x(cx), x(cy), x(radius), kBlack);
}

// A star: its outline, filled from the centre up to that outline only, so a nearer star
// paints over a farther one where they overlap.
void drawDisc(screen::GraphicsSurface& s, float cx, float cy, float radius, float colour) {
  s.drawCircle(x(cx), x(cy), x(radius), x(colour));
  s.floodFill(x(cx), x(cy), x(colour), x(colour));
}

// One pixel wider than the nearer star, in black: it separates the two discs.
void drawRim(screen::GraphicsSurface& s, float cx, float cy, float radius) {
  s.drawCircle(x(cx), x(cy), 1 + x(radius), kBlack);
}

}  // namespace

void drawOrbitView(screen::GraphicsSurface& s, const SystemParameters& p, RunState& run,
                   const ModelState& m) {
  // Screen centres: whole pixels, the floor of the unrounded sums; only the vertical sky
  // offsets are scaled.
  at(3301);
  const float sx1 = store(num::floor(x(p.orbitCentreX) + x(m.position1.x)));
  const float sx2 = store(num::floor(x(p.orbitCentreX) + x(m.position2.x)));
  const float sy1 = store(num::floor(x(p.orbitCentreY) + x(p.orbitYScale) * x(m.position1.y)));
  const float sy2 = store(num::floor(x(p.orbitCentreY) + x(p.orbitYScale) * x(m.position2.y)));

  StarCentres& drawn = run.starHistory[run.activePage == 0 ? 0 : 1];
  at(3302);
  eraseDisc(s, drawn.star2X, drawn.star2Y, p.radius2);
  at(3303);
  eraseDisc(s, drawn.star1X, drawn.star1Y, p.radius1);
  drawn = StarCentres{sx1, sy1, sx2, sy2};

  // The farther star first; at equal depths star 2 counts as the nearer, as in the eclipse.
  at(3304);
  if (m.position2.z >= m.position1.z) {
    drawDisc(s, sx1, sy1, p.radius1, p.colour1);
    at(3305);
    drawDisc(s, sx2, sy2, p.radius2, p.colour2);
    at(3306);
    drawRim(s, sx2, sy2, p.radius2);
  } else {
    drawDisc(s, sx2, sy2, p.radius2, p.colour2);
    at(3307);
    drawDisc(s, sx1, sy1, p.radius1, p.colour1);
    at(3308);
    drawRim(s, sx1, sy1, p.radius1);
  }
}

}  // namespace torvel
