// SPDX-License-Identifier: MIT
#include "display/scene.h"

#include <utility>

#include "numeric/numeric.h"
#include "screen/graphics_surface.h"

namespace torvel {
namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kSelectPages = 3401,
};

}  // namespace

Scene initialScene(const SystemParameters& p) {
  Scene scene;
  scene.activePage = 0;
  scene.visualPage = 1;
  for (StarCentres& c : scene.starHistory) {
    c.star1X = c.star2X = p.orbitCentreX;
    c.star1Y = c.star2Y = p.orbitCentreY;
  }
  return scene;
}

void showNextPage(screen::GraphicsSurface& surface, Scene& scene) {
  std::swap(scene.activePage, scene.visualPage);
  num::at(kSelectPages);
  surface.selectScreen(screen::kGraphicsMode, 0, num::widen(scene.activePage),
                       num::widen(scene.visualPage));
}

}  // namespace torvel
