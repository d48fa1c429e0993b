// SPDX-License-Identifier: MIT
#include "display/parameter_panel.h"

#include <array>
#include <string_view>

#include "numeric/numeric.h"

namespace torvel {

using num::at;
using num::widen;

namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kSelectPage = 3101,
  kValues = 3102,
  kPanelLines = 3103,
  kLegendDisc1 = 3104,
  kLegendDisc2 = 3105,
  kStartPoint = 3106,
  kFrame = 3107,
};

// One line of the panel: its text (21 characters, so every value starts at column 22), the
// mask of its value(s) and the long label the dialogue shows for it.
struct PanelLine {
  std::string_view text;
  std::string_view mask;
  std::string_view label;
};

constexpr std::array<PanelLine, 7> kPanel{{
    {"1. Incline Angle.... ", "##.## deg", "Incline Angle with respect to Viewer : "},
    {"2. Periapsis Angle.. ", "###.# deg", "Periapsis Angle with respect to Viewer : "},
    {"3. Eccentricity..... ", "##.##", "Eccentricity : "},
    {"4. Mass Ratio....... ", "##.##", "Mass Ratio = Q = M2/M1 "},
    {"5. Star Radius #1... ", "##.##", "Radius of Star #1 :"},
    {"6. Star Radius #2... ", "##.##", "Radius of Star #2 : "},
    {"7. Luminosity L1,L2. ", "##.## ", "Luminosity :"},
}};

}  // namespace

void preparePage(screen::ScreenServices& screen, const SystemParameters& p, Scene& scene,
                 float startX, float startY, int page) {
  screen::GraphicsSurface& s = screen.surface;
  screen::TextConsole& con = screen.console;

  // Page 0 is prepared out of sight while page 1 is on view; page 1 in view.
  at(kSelectPage);
  s.selectScreen(9, 0, page, 1);
  s.clearScreen();
  con.setCursor(2, 1);
  con.printText("     P A R A M E T E R S ");
  con.newLine();

  // The radii are shown as fractions of the semimajor axis, formed without being stored.
  at(kValues);
  const Ext values[7] = {widen(p.inclinationDeg),
                         widen(p.periapsisDeg),
                         widen(p.eccentricity),
                         widen(p.massRatio),
                         num::div(widen(p.radius1), widen(p.semimajorAxis)),
                         num::div(widen(p.radius2), widen(p.semimajorAxis)),
                         widen(p.luminosity1)};
  at(kPanelLines);
  for (std::size_t i = 0; i < kPanel.size(); ++i) {
    con.printText(kPanel[i].text);
    screen.mask.setMask(kPanel[i].mask);
    con.printText(screen.mask.formatNumber(values[i]));
    if (i == 6) con.printText(screen.mask.formatNumber(widen(p.luminosity2)));
    con.newLine();
    scene.parameterLabels[i + 1] = std::string(kPanel[i].label);
  }

  con.newLine();
  con.printText("Press parameter number to change");
  con.newLine();
  con.printText("values or press 'x' to exit.");
  con.newLine();
  con.newLine();
  con.newLine();

  // The vertical axis label, one letter per row from row 15; its last letter shares row 23
  // with the horizontal one.
  for (char letter : std::string_view("INTENSIT")) {
    con.printText(std::string_view(&letter, 1));
    con.newLine();
  }
  con.printText("T");
  con.tabToColumn(35);
  con.printText("T   I   M   E");
  con.newLine();

  // The graphics come after the text, so they are drawn over any long value.
  at(kLegendDisc1);
  s.drawCircle(220, 90, 5, widen(p.colour1));
  s.floodFill(220, 90, widen(p.colour1), widen(p.colour1));
  at(kLegendDisc2);
  s.drawCircle(220, 104, 5, widen(p.colour2));
  s.floodFill(220, 104, widen(p.colour2), widen(p.colour2));
  // The start point of the curve, on both pages.
  at(kStartPoint);
  s.fillBox(widen(startX), widen(startY), 1 + widen(startX), 1 + widen(startY), 15);
  at(kFrame);
  s.drawBox(270, 0, 630, 170, 15);
}

}  // namespace torvel
