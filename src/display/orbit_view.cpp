// SPDX-License-Identifier: MIT
#include "display/orbit_view.h"

#include "numeric/numeric.h"
#include "screen/graphics_surface.h"

namespace torvel {
namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kScreenCentres = 3301,
  kEraseStar2 = 3302,
  kEraseStar1 = 3303,
  kFartherStar = 3304,  // the depth test and the farther disc
  kStar2InFront = 3305,
  kStar2Rim = 3306,
  kStar1InFront = 3307,
  kStar1Rim = 3308,
};

}  // namespace

using num::at;
using num::store;
using num::widen;

namespace {

// Colour 2 is drawn nowhere else, so the temporary ring is the only border the erasing
// fill meets.
constexpr int kEraseRing = 2;
constexpr int kBlack = 0;

// Removes a disc drawn two steps earlier: its outline again in colour 2, everything inside
// it to black, then the ring itself to black.
void eraseDisc(screen::GraphicsSurface& s, float cx, float cy, float radius) {
  s.drawCircle(widen(cx), widen(cy), widen(radius), kEraseRing);
  s.floodFill(widen(cx), widen(cy), kBlack, kEraseRing);
  s.drawCircle(widen(cx), widen(cy), widen(radius), kBlack);
}

// A star: its outline, filled from the centre up to that outline only, so a nearer star
// paints over a farther one where they overlap.
void drawDisc(screen::GraphicsSurface& s, float cx, float cy, float radius, float colour) {
  s.drawCircle(widen(cx), widen(cy), widen(radius), widen(colour));
  s.floodFill(widen(cx), widen(cy), widen(colour), widen(colour));
}

// One pixel wider than the nearer star, in black: it separates the two discs.
void drawRim(screen::GraphicsSurface& s, float cx, float cy, float radius) {
  s.drawCircle(widen(cx), widen(cy), 1 + widen(radius), kBlack);
}

}  // namespace

void drawOrbitView(screen::GraphicsSurface& s, const SystemParameters& p, const ModelState& m,
                   Scene& scene) {
  // Screen centres: whole pixels, the floor of the unrounded sums; only the vertical sky
  // offsets are scaled.
  at(kScreenCentres);
  const float sx1 = store(num::floor(widen(p.orbitCentreX) + widen(m.position1.x)));
  const float sx2 = store(num::floor(widen(p.orbitCentreX) + widen(m.position2.x)));
  const float sy1 =
      store(num::floor(widen(p.orbitCentreY) + widen(p.orbitYScale) * widen(m.position1.y)));
  const float sy2 =
      store(num::floor(widen(p.orbitCentreY) + widen(p.orbitYScale) * widen(m.position2.y)));

  StarCentres& drawn = scene.drawnOn(scene.activePage);
  at(kEraseStar2);
  eraseDisc(s, drawn.star2X, drawn.star2Y, p.radius2);
  at(kEraseStar1);
  eraseDisc(s, drawn.star1X, drawn.star1Y, p.radius1);
  drawn = StarCentres{sx1, sy1, sx2, sy2};

  // The farther star first; at equal depths star 2 counts as the nearer, as in the eclipse.
  at(kFartherStar);
  if (m.position2.z >= m.position1.z) {
    drawDisc(s, sx1, sy1, p.radius1, p.colour1);
    at(kStar2InFront);
    drawDisc(s, sx2, sy2, p.radius2, p.colour2);
    at(kStar2Rim);
    drawRim(s, sx2, sy2, p.radius2);
  } else {
    drawDisc(s, sx2, sy2, p.radius2, p.colour2);
    at(kStar1InFront);
    drawDisc(s, sx1, sy1, p.radius1, p.colour1);
    at(kStar1Rim);
    drawRim(s, sx1, sy1, p.radius1);
  }
}

}  // namespace torvel
