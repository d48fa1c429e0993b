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
using num::x;

void drawLightCurvePoint(screen::GraphicsSurface& surface, float px, float py, float previousX,
                         float previousY) {
  at(kNewPoint);
  surface.fillBox(x(px), x(py), 1 + x(px), 1 + x(py), 15);
  // The previous point again: the pages alternate, so this copies it onto the page that
  // missed it, and both pages carry the whole curve.
  at(kPreviousPoint);
  surface.fillBox(x(previousX), x(previousY), 1 + x(previousX), 1 + x(previousY), 15);
}

}  // namespace torvel
