// SPDX-License-Identifier: MIT
#include "display/light_curve.h"

#include "numeric/numeric.h"
#include "screen/graphics_surface.h"

namespace torvel {
namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kNewPoint = 3203,
  kPreviousPoint = 3204,
};

}  // namespace

using num::at;
using num::widen;

void drawLightCurvePoint(screen::GraphicsSurface& surface, float px, float py, float previousX,
                         float previousY) {
  at(kNewPoint);
  surface.fillBox(widen(px), widen(py), 1 + widen(px), 1 + widen(py), 15);
  // The previous point again: the pages alternate, so this copies it onto the page that
  // missed it, and both pages carry the whole curve.
  at(kPreviousPoint);
  surface.fillBox(widen(previousX), widen(previousY), 1 + widen(previousX), 1 + widen(previousY),
                  15);
}

}  // namespace torvel
