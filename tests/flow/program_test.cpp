// SPDX-License-Identifier: MIT
// The whole program, run headless from key scripts: what the trace, the pages and the exit
// status show afterwards.
#include "flow/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "flow/trace.h"
#include "platform/headless/key_script.h"
#include "platform/headless/scripted_platform.h"
#include "support/page_text.h"
#include "support/typed_value.h"

namespace torvel {
namespace {

using testing::rowText;
using testing::rowTrimmed;

// The text left of the orbit frame, whose edge stands in column 34.
std::string panelText(const platform::Page& page, int row) {
  std::string text = rowText(page, row).substr(0, 33);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Outcome {
  ProgramEnd end;
  platform::PageSet pages;
  int activePage = 0;
  int beeps = 0;
  std::vector<std::map<std::string, std::string>> trace;

  const platform::Page& page(int n) const { return pages.page[static_cast<std::size_t>(n)]; }
  float traceValue(std::size_t row, const std::string& column) const {
    return std::stof(trace.at(row).at(column));
  }
};

Outcome runKeys(std::string_view keys) {
  auto parsed = platform::parseKeyScript(keys);
  EXPECT_TRUE(std::holds_alternative<platform::KeyScript>(parsed)) << keys;
  platform::ScriptedPlatform platform(std::get<platform::KeyScript>(parsed));
  auto screen = std::make_unique<screen::ScreenServices>(platform);
  const std::string path =
      ::testing::TempDir() + "program_test_" + std::to_string(::getpid()) + ".csv";
  TraceFile trace;
  EXPECT_FALSE(trace.open(path).has_value());
  Outcome out;
  out.end = runProgram(*screen, &trace);
  EXPECT_FALSE(trace.finish().has_value());
  out.pages = screen->surface.pages();
  out.activePage = screen->surface.activePage();
  out.beeps = platform.beeps();

  std::ifstream in(path);
  std::string line;
  std::vector<std::string> header;
  for (bool first = true; std::getline(in, line); first = false) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, ',')) cells.push_back(cell);
    if (line.back() == ',') cells.emplace_back();
    if (first) {
      header = cells;
      continue;
    }
    std::map<std::string, std::string> named;
    for (std::size_t i = 0; i < header.size(); ++i)
      named[header[i]] = i < cells.size() ? cells[i] : "";
    out.trace.push_back(named);
  }
  std::remove(path.c_str());
  return out;
}

TEST(Program, TitleScreenWaitsWithTheBlockCursorAfterThePrompt) {
  const Outcome out = runKeys("");
  EXPECT_EQ(out.end.status, 0);
  const platform::Page& title = out.page(0);
  EXPECT_EQ(rowTrimmed(title, 3), std::string(24, ' ') + "TORVEL Version 3.0");
  EXPECT_EQ(rowTrimmed(title, 6),
            "   This program will plot a light curve for a binary star system.");
  EXPECT_EQ(rowTrimmed(title, 7), " The program uses Russell's model for eclipsing stars without");
  EXPECT_EQ(rowTrimmed(title, 8), " limb darkening.");
  EXPECT_EQ(rowText(title, 12).substr(0, 37), "                        Press enter. ");
  // The block cursor: a solid white cell at column 38.
  for (int y = 11 * 14; y < 12 * 14; ++y)
    for (int x = 37 * 8; x < 38 * 8; ++x) ASSERT_EQ(title.at(x, y), 15);
  for (int row : {1, 2, 4, 5, 9, 10, 11, 13, 20, 25}) EXPECT_EQ(rowTrimmed(title, row), "") << row;
}

TEST(Program, DefaultPassHas199StepsWithTheDeepestPointAtTime26) {
  const Outcome out = runKeys("{enter}{wait 199}");
  ASSERT_EQ(out.trace.size(), 199u);
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < out.trace.size(); ++i) {
    EXPECT_EQ(out.trace[i].at("step"), std::to_string(i + 1));
    EXPECT_EQ(out.trace[i].at("pass"), "1");
    EXPECT_EQ(out.trace[i].at("run"), "1");
    if (out.traceValue(i, "receivedLight") < out.traceValue(deepest, "receivedLight")) deepest = i;
  }
  EXPECT_EQ(out.trace[deepest].at("time"), "26");
  EXPECT_EQ(out.trace[198].at("time"), "100");
}

TEST(Program, PanelShowsTheDefaultParameters) {
  const Outcome out = runKeys("{enter}{wait 1}");
  for (int n : {0, 1}) {
    const platform::Page& page = out.page(n);
    EXPECT_EQ(panelText(page, 2), "     P A R A M E T E R S");
    EXPECT_EQ(panelText(page, 3), "1. Incline Angle.... 75.00 deg");
    EXPECT_EQ(panelText(page, 4), "2. Periapsis Angle..   0.0 deg");
    EXPECT_EQ(panelText(page, 5), "3. Eccentricity.....  0.00");
    EXPECT_EQ(panelText(page, 6), "4. Mass Ratio.......  0.30");
    EXPECT_EQ(rowText(page, 7).substr(0, 26), "5. Star Radius #1...  0.40");
    EXPECT_EQ(rowText(page, 8).substr(0, 26), "6. Star Radius #2...  0.30");
    EXPECT_EQ(panelText(page, 9), "7. Luminosity L1,L2.  0.20  0.80");
    EXPECT_EQ(panelText(page, 11), "Press parameter number to change");
    EXPECT_EQ(panelText(page, 12), "values or press 'x' to exit.");
    const std::string letters = "INTENSITT";
    for (int row = 15; row <= 23; ++row)
      EXPECT_EQ(rowText(page, row)[0], letters[static_cast<std::size_t>(row - 15)]) << row;
    EXPECT_EQ(rowText(page, 23).substr(1, 46), std::string(33, ' ') + "T   I   M   E");
    // The legend discs, the start point and the frame.
    EXPECT_EQ(page.at(220, 90), 9);
    EXPECT_EQ(page.at(220, 104), 11);
    for (int x : {15, 16})
      for (int y : {198, 199}) EXPECT_EQ(page.at(x, y), 15);
    for (int x = 270; x <= 630; ++x) EXPECT_EQ(page.at(x, 0) & page.at(x, 170), 15) << x;
    for (int y = 0; y <= 170; ++y) EXPECT_EQ(page.at(270, y) & page.at(630, y), 15) << y;
  }
}

TEST(Program, FirstStepDrawsOnPageOneWhilePageZeroIsShownThenTheyAlternate) {
  const Outcome one = runKeys("{enter}{wait 1}");
  EXPECT_EQ(one.pages.visual, 0);
  EXPECT_EQ(one.activePage, 1);
  // Page 1 carries the first step: the stars at 420 and 510 on row 82, the first point.
  EXPECT_EQ(one.page(1).at(420, 82), 9);
  EXPECT_EQ(one.page(1).at(510, 82), 11);
  EXPECT_EQ(one.page(1).at(538, 82), 0);  // star 2's black rim, radius 28
  EXPECT_EQ(one.page(1).at(537, 82), 11);
  for (int x : {17, 18})
    for (int y : {198, 199}) EXPECT_EQ(one.page(1).at(x, y), 15);
  // Page 0, shown, has no stars yet.
  EXPECT_EQ(one.page(0).at(420, 82), 0);
  EXPECT_EQ(one.page(0).at(17, 198), 0);

  const Outcome two = runKeys("{enter}{wait 2}");
  EXPECT_EQ(two.pages.visual, 1);
  EXPECT_EQ(two.activePage, 0);
  EXPECT_EQ(two.page(0).at(17, 198), 15);  // the first point, drawn again on page 0
  EXPECT_EQ(two.page(0).at(420, 82), 9);
}

TEST(Program, DeepestPointIsPlottedAtRows279And280) {
  const Outcome out = runKeys("{enter}{wait 60}");
  // Time 26 is step 51; both pages carry the point once the next step has copied it.
  for (int n : {0, 1}) {
    for (int x : {70, 71})
      for (int y : {279, 280}) EXPECT_EQ(out.page(n).at(x, y), 15) << n << " " << x << " " << y;
  }
}

TEST(Program, NewInclinationTooWideForItsMaskShowsThePercentForm) {
  const Outcome out = runKeys("{enter}{wait 2}1100{enter}{wait 1}");
  EXPECT_EQ(panelText(out.page(0), 3), "1. Incline Angle.... %100  deg");
  EXPECT_EQ(panelText(out.page(1), 3), "1. Incline Angle.... %100  deg");
}

TEST(Program, ParameterDialogueShowsLabelNoteAndPromptOnPageOne) {
  // The script ends while the dialogue waits for the value, leaving it on view.
  const Outcome out = runKeys("{enter}{wait 2}5");
  EXPECT_EQ(out.pages.visual, 1);
  EXPECT_EQ(rowTrimmed(out.page(1), 17), "Radius of Star #1 :");
  EXPECT_EQ(rowTrimmed(out.page(1), 18), "Star Radii are in fractions of Semimajor Axis.");
  EXPECT_EQ(rowText(out.page(1), 19).substr(0, 33), "(Note: 0 < RS1 < 1)  New value?  ");
  EXPECT_EQ(rowText(out.page(1), 19)[33], '?');  // the block cursor
  for (int row : {14, 15, 16, 20, 21, 22, 23})
    EXPECT_EQ(rowText(out.page(1), row).substr(0, 78), std::string(78, ' ')) << row;
}

TEST(Program, SmallerStarOneExchangesTheStarsOnThePanel) {
  const Outcome out = runKeys("{enter}{wait 2}5.2{enter}{wait 1}");
  EXPECT_EQ(panelText(out.page(0), 4), "2. Periapsis Angle..   0.0 deg");
  EXPECT_EQ(panelText(out.page(0), 6), "4. Mass Ratio.......  3.33");
  EXPECT_EQ(rowText(out.page(0), 7).substr(0, 26), "5. Star Radius #1...  0.30");
  EXPECT_EQ(rowText(out.page(0), 8).substr(0, 26), "6. Star Radius #2...  0.20");
  EXPECT_EQ(panelText(out.page(0), 9), "7. Luminosity L1,L2.  0.80  0.20");
  // A wait of 2 lets three steps run before the key arrives.
  ASSERT_EQ(out.trace.size(), 4u);
  EXPECT_EQ(out.trace[3].at("run"), "2");
}

TEST(Program, KeysThatRestartStartAgainInPanelZeroFromTheStartPoint) {
  for (const char* key : {"9", "{enter}", "a", "0", "{f1}", " "}) {
    const Outcome out = runKeys(std::string("{enter}{wait 250}") + key + "{wait 1}");
    ASSERT_EQ(out.trace.size(), 252u) << key;
    EXPECT_EQ(out.trace[250].at("panel"), "1") << key;  // step 251 was in the second pass
    const auto& first = out.trace[251];
    EXPECT_EQ(first.at("run"), "2") << key;
    EXPECT_EQ(first.at("pass"), "1") << key;
    EXPECT_EQ(first.at("panel"), "0") << key;
    EXPECT_EQ(first.at("time"), "1") << key;
    EXPECT_EQ(first.at("trueAnomaly"), "0") << key;
    // The page alternation goes on where it stopped: step 252 draws on page 0.
    EXPECT_EQ(out.activePage, 0) << key;
  }
}

TEST(Program, KeysThatCloseShowTheClosingScreen) {
  for (const char* key : {"x", "X", "8"}) {
    const Outcome out = runKeys(std::string("{enter}{wait 3}") + key + "{enter}");
    EXPECT_EQ(out.end.status, 0) << key;
    EXPECT_EQ(out.trace.size(), 4u) << key;
    EXPECT_EQ(out.pages.visual, 1);
    const platform::Page& page = out.page(1);
    EXPECT_EQ(rowText(page, 5).substr(0, 59), std::string(11, ' ') + std::string(kContactLine));
    EXPECT_EQ(rowText(page, 6).substr(0, 58), std::string(11, ' ') + std::string(kCreditLine));
    EXPECT_EQ(rowText(page, 8).substr(0, 42), std::string(29, ' ') + "Press enter. ");
    for (int row = 1; row <= 25; ++row)
      if (row != 5 && row != 6 && row != 8) {
        EXPECT_EQ(rowTrimmed(page, row), "") << key << row;
      }
  }
  EXPECT_EQ(kContactLine.size(), 48u);
  EXPECT_EQ(kContactLine.substr(46), ". ");
  EXPECT_EQ(kCreditLine.size(), 47u);
  EXPECT_EQ(kCreditLine.back(), ' ');
}

TEST(Program, ContactNoticeAppearsWhileTheStarsTouch) {
  const Outcome out = runKeys("{enter}{wait 2}3.5{enter}{wait 2}");
  EXPECT_EQ(out.trace.back().at("contact"), "1");
  for (int n : {0, 1}) EXPECT_EQ(rowText(out.page(n), 12).substr(49, 15), "Contact Binary!") << n;
}

struct ErrorCase {
  const char* keys;
  int status;
  const char* line;
  std::size_t steps;  // steps traced before the stop
};

TEST(Program, FaultsEndTheProgramThroughTheErrorStop) {
  const ErrorCase cases[] = {
      // The first step of the new run is drawn (and traced) before its anomaly advance fails.
      {"{enter}{wait 2}31{enter}", 11, "Error 11  at pgm-ctr: 2121 ", 4},
      {"{enter}{wait 2}31.5{enter}", 5, "Error 5  at pgm-ctr: 2121 ", 4},
      // These stop before anything of the new run is drawn.
      {"{enter}{wait 2}40{enter}", 11, "Error 11  at pgm-ctr: 2106 ", 3},
      {"{enter}{wait 2}11E300{enter}", 6, "Error 6  at pgm-ctr: 1401 ", 3},
      {"{enter}{wait 2}7-16777216{enter}", 11, "Error 11  at pgm-ctr: 1122 ", 3},
  };
  for (const auto& c : cases) {
    const Outcome out = runKeys(c.keys);
    EXPECT_EQ(out.end.status, c.status) << c.keys;
    EXPECT_EQ(out.end.errorLine, c.line) << c.keys;
    EXPECT_EQ(out.trace.size(), c.steps) << c.keys;
    // The line stands on the active page, at column 1 below where the cursor was.
    bool found = false;
    for (int row = 1; row <= 25; ++row)
      found |= rowText(out.page(out.activePage), row).rfind(c.line, 0) == 0;
    EXPECT_TRUE(found) << c.keys;
  }
}

TEST(Program, CtrlBreakEndsTheProgramAtTheNextPrintedText) {
  // The main cycle prints nothing with the defaults, so the stop waits for the dialogue.
  const Outcome out = runKeys("{enter}{wait 3}{ctrl-break}{wait 10}9{wait 5}");
  EXPECT_EQ(out.end.status, 0);
  EXPECT_EQ(out.trace.size(), 14u);
  EXPECT_EQ(out.trace.back().at("run"), "1");
}

TEST(Program, NegativeRadiusFloodsThePageWithItsColour) {
  // A radius below -0.5 draws no outline, so star 2's fill spreads over the page.
  const Outcome out = runKeys("{enter}{wait 2}6-.2{enter}{wait 1}");
  EXPECT_EQ(out.end.status, 0);
  const platform::Page& drawn = out.page(out.activePage);
  EXPECT_EQ(drawn.at(5, 340), 11);
  EXPECT_EQ(drawn.at(639, 0), 11);
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

bool sameSettings(const std::vector<ParameterSetting>& a, const std::vector<ParameterSetting>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || !(a[i].value == b[i].value)) return false;
  }
  return true;
}

// A run starts again with the values before the first that cannot be computed; when every one
// can be, without the last, whose run stopped.
TEST(SettingsThatWorked, AreThoseBeforeTheFirstThatCannotBeComputed) {
  const auto v = [](std::string_view typed) { return testing::typedValue(typed); };
  struct Case {
    const char* name;
    std::vector<ParameterSetting> applied;
    std::size_t kept;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"an eccentricity of 1 alone", {{3, v("1")}}, 0},
      {"a good value before a bad one", {{1, v("80")}, {3, v("1")}}, 1},
      {"the values after a bad one go too", {{1, v("80")}, {4, v("0")}, {5, v("0.2")}}, 1},
      {"two good values, then an empty mass ratio", {{5, v(".25")}, {7, v(".5")}, {4, v("")}}, 2},
      {"every value computes: the last stopped the run", {{1, v("80")}, {5, v(".25")}}, 1},
  };
  for (const Case& c : cases) {
    const std::vector<ParameterSetting> expected(
        c.applied.begin(), c.applied.begin() + static_cast<std::ptrdiff_t>(c.kept));
    EXPECT_TRUE(sameSettings(settingsThatWorked(c.applied), expected)) << c.name;
  }
}

// In front of a scripted run: the person's choices at the error stops, and how often the display
// was opened and given back.
class ChoosingDisplay final : public platform::Platform {
 public:
  ChoosingDisplay(std::string_view keys, std::vector<platform::StopChoice> choices)
      : inner_(std::get<platform::KeyScript>(platform::parseKeyScript(keys))),
        choices_(std::move(choices)) {}
  void open(const platform::PageSet& pages) override {
    ++opens;
    shown = &pages;
    inner_.setStopFlag(stopFlag());
    inner_.open(pages);
  }
  std::optional<platform::Key> pollKey() override { return inner_.pollKey(); }
  platform::Key waitKey() override { return inner_.waitKey(); }
  void discardKeys() override { inner_.discardKeys(); }
  void beep() override {}
  platform::StopChoice showStop(std::string_view, std::string_view) override {
    return choices_.at(stops++);
  }
  void close() override {
    ++closes;
    if (shown != nullptr) lastPages = *shown;
  }

  int opens = 0;
  int closes = 0;
  std::size_t stops = 0;
  platform::PageSet lastPages;  // as they were when the display was given back

 private:
  const platform::PageSet* shown = nullptr;
  platform::ScriptedPlatform inner_;
  std::vector<platform::StopChoice> choices_;
};

TEST(Session, StartsAgainOnTheSameDisplayWithTheValuesThatWorkedUntilThePersonQuits) {
  using platform::StopChoice;
  // Star radius 1 set to .45, then an empty mass ratio (read as 0) stops the run; started
  // again, the run begins at the title with the radius set, and the same stop then quits.
  ChoosingDisplay display("{enter}{wait 2}5.45{enter}{wait 2}4{enter}{enter}{wait 2}4{enter}",
                          {StopChoice::startAgain, StopChoice::quit});
  std::vector<std::string> lines;
  const ProgramEnd last = runSession(
      display, nullptr, {}, [&](const std::string& line, ErrorCode) { lines.push_back(line); });
  // Each run stopped at the empty mass ratio; the first was started again, the second quit.
  EXPECT_EQ(lines, (std::vector<std::string>(2, "Error 11  at pgm-ctr: 2106 ")));
  EXPECT_EQ(last.status, 11);
  EXPECT_FALSE(last.startAgain);
  const auto v = [](std::string_view typed) { return testing::typedValue(typed); };
  // The second run had the radius as a setting: it is applied again first.
  EXPECT_TRUE(sameSettings(last.applied, {{5, v(".45")}, {4, v("")}}));
  EXPECT_EQ(display.opens, 2);
  EXPECT_EQ(display.closes, 1);
  EXPECT_EQ(display.stops, 2u);
  EXPECT_EQ(rowText(display.lastPages.page[1], 7).substr(0, 26), "5. Star Radius #1...  0.45");
}

TEST(Session, EndsAtTheFirstStopWhenThePersonQuitsOrNobodyChooses) {
  ChoosingDisplay display("{enter}{wait 2}31{enter}{enter}{wait 5}", {platform::StopChoice::quit});
  const ProgramEnd end = runSession(display, nullptr, {});
  EXPECT_EQ(end.status, 11);
  EXPECT_EQ(end.errorLine, "Error 11  at pgm-ctr: 2121 ");
  EXPECT_EQ(display.opens, 1);
  EXPECT_EQ(display.closes, 1);
  // The headless run quits at the stop as before.
  platform::ScriptedPlatform headless(
      std::get<platform::KeyScript>(platform::parseKeyScript("{enter}{wait 2}31{enter}{enter}")));
  EXPECT_EQ(runSession(headless, nullptr, {}).status, 11);
  EXPECT_TRUE(headless.closed());
}

}  // namespace
}  // namespace torvel
