// SPDX-License-Identifier: MIT
// The display folder draws what TORVEL shows (the panel, the light curve's points, the orbit
// view) with the screen folder's surface and console, which know nothing of stars.
//
// What the two pages show, as the display keeps it between steps: which page is drawn on and
// which is in view, the disc centres each page last received (so that its next erase removes
// exactly those discs), and the long parameter labels the panel formats for the dialogue.
#pragma once

#include <array>
#include <string>

#include "model/records.h"

namespace torvel {
namespace screen {
class GraphicsSurface;
}

// The disc centres last drawn on one page, in pixels.
struct StarCentres {
  float star1X = 0, star1Y = 0, star2X = 0, star2Y = 0;
};

inline constexpr int kParameterLabelCount = 401;

struct Scene {
  // Page numbers, stored as reals like every number of the program; always one 0 and one 1.
  // They are never reset: after a parameter command the alternation goes on where it stopped.
  float activePage = 0;
  float visualPage = 1;
  std::array<StarCentres, 2> starHistory{};  // indexed by page
  // Entries 1 to 7 hold the parameters' long labels once a page has been prepared; all the
  // others stay empty.
  std::array<std::string, kParameterLabelCount> parameterLabels{};

  StarCentres& drawnOn(float page) { return starHistory[page == 0 ? 0 : 1]; }
};

// The scene at start-up: page 0 active and page 1 in view before the first exchange, both
// pages' histories at the orbit centre, where no disc has been drawn.
Scene initialScene(const SystemParameters& params);

// The start of a step: the pages are exchanged, and drawing goes to the page that is not shown
// while the page finished at the previous step is on view.
void showNextPage(screen::GraphicsSurface& surface, Scene& scene);

}  // namespace torvel
