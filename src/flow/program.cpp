// SPDX-License-Identifier: MIT
#include "flow/program.h"

#include <memory>
#include <optional>
#include <utility>

#include "display/parameter_panel.h"
#include "display/scene.h"
#include "flow/curve.h"
#include "flow/main_cycle.h"
#include "flow/screen_view.h"
#include "platform/platform.h"
#include "screen/error_line.h"
#include "screen/error_stop.h"

namespace torvel {
namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kTitleScreen = 1201,
  kTitlePrompt = 1202,
  kClosingScreen = 1203,
  kClosingPrompt = 1204,
  kDialogueRows = 1421,
  kParameterNumber = 1422,
  kPrompt = 1423,
};

}  // namespace

using num::at;
using num::store;
using num::widen;

static_assert(sizeof("Suggestions or comments to: torvel@example.org. ") == 48 + 1);
static_assert(sizeof("TORVEL by the TORVEL developers, December 2026 ") == 47 + 1);
const std::string_view kContactLine = "Suggestions or comments to: torvel@example.org. ";
const std::string_view kCreditLine = "TORVEL by the TORVEL developers, December 2026 ";

namespace {

constexpr int kMode = screen::kGraphicsMode;

// The rows the dialogue prints after the label, and its prompts.
struct Prompt {
  std::string_view note;  // printed on its own row before the prompt; empty for none
  std::string_view prompt;
};

constexpr Prompt kPrompts[7] = {
    {"", "New value? "},
    {"", "New value? "},
    {"", "(Note: 0 < e < 1)  New value? "},
    {"", "(Note: 0 < Q < 1)  New value?  "},
    {"Star Radii are in fractions of Semimajor Axis.", "(Note: 0 < RS1 < 1)  New value?  "},
    {"Star Radii are in fractions of Semimajor Axis.", "(Note: 0 < RS2 < 1)  New value?  "},
    {"L2=1-L1", "(Note: 0 < L1 < 1)  New L1 Value?  "},
};

}  // namespace

void showTitleScreen(screen::ScreenServices& screen) {
  screen::TextConsole& con = screen.console;
  at(kTitleScreen);
  screen.surface.selectScreen(kMode);
  screen.surface.clearScreen();
  con.newLine();
  con.newLine();
  con.tabToColumn(25);
  con.printText("TORVEL Version 3.0");
  con.newLine();
  con.newLine();
  con.newLine();
  con.printText("   This program will plot a light curve for a binary star system.");
  con.newLine();
  con.printText(" The program uses Russell's model for eclipsing stars without");
  con.newLine();
  con.printText(" limb darkening.  ");
  for (int i = 0; i < 4; ++i) con.newLine();
  // Whatever is typed is accepted; the program goes on at Enter.
  at(kTitlePrompt);
  screen.keyboard.readLine("                        Press enter. ");
  screen.keyboard.readTextItem();
}

void showClosingScreen(screen::ScreenServices& screen) {
  screen::TextConsole& con = screen.console;
  at(kClosingScreen);
  screen.surface.selectScreen(kMode, 0, 1, 1);
  screen.surface.clearScreen();
  con.setCursor(5, 1);
  con.tabToColumn(12);
  con.printText(kContactLine);
  con.newLine();
  con.tabToColumn(12);
  con.printText(kCreditLine);
  con.newLine();
  con.setCursor(8, 30);
  at(kClosingPrompt);
  screen.keyboard.readLine("Press enter. ");
  screen.keyboard.readTextItem();
}

CommandOutcome runParameterCommand(screen::ScreenServices& screen, Simulation& sim,
                                   std::span<const std::string> labels, const std::string& key) {
  if (key == "x" || key == "X") return CommandOutcome::close;
  screen::TextConsole& con = screen.console;

  // The dialogue runs on page 1, shown while the user types; the scene's page numbers are
  // left alone, so the alternation goes on where it stopped.
  at(kDialogueRows);
  screen.surface.selectScreen(kMode, 0, 1, 1);
  con.setCursor(14, 1);
  for (int i = 0; i < 10; ++i) {
    con.printText(sim.parameters().blankLine);
    con.newLine();
  }
  con.setCursor(17, 1);

  at(kParameterNumber);
  const float parameterNumber = store(widen(static_cast<float>(con.firstCharCode(key))) - 48);
  if (parameterNumber >= 1) {
    con.printText(labels[static_cast<std::size_t>(parameterNumber)]);
    con.newLine();
  }
  if (parameterNumber >= 1 && parameterNumber <= 7) {
    const int number = static_cast<int>(parameterNumber);
    const Prompt& prompt = kPrompts[number - 1];
    if (!prompt.note.empty()) {
      con.printText(prompt.note);
      con.newLine();
    }
    at(kPrompt);
    screen.keyboard.readLine(prompt.prompt);
    sim.apply(number, screen.keyboard.readNumberItem());
    return CommandOutcome::restart;
  }
  if (parameterNumber == 8) return CommandOutcome::close;
  sim.restart();
  return CommandOutcome::restart;
}

ProgramEnd runProgram(screen::ScreenServices& screen, StepSink* trace,
                      const std::vector<ParameterSetting>& settings, const StopNotice& atStop,
                      const RunNotice& atRun) {
  ProgramEnd end;
  std::vector<ParameterSetting> applied;
  // Outside the try: the notice at an error stop still sees it.
  std::optional<Simulation> current;
  try {
    showTitleScreen(screen);
    Simulation& sim = current.emplace();
    sim.noteValues(&applied);
    for (const ParameterSetting& setting : settings) sim.apply(setting.number, setting.value);
    Scene scene = initialScene(sim.parameters());
    ScreenView view(screen, sim, scene, trace);
    for (;;) {
      if (atRun) atRun(sim, false);
      const CurvePoint start = sim.previousPoint();
      preparePage(screen, sim.parameters(), scene, start.x, start.y, 0);
      preparePage(screen, sim.parameters(), scene, start.x, start.y, 1);
      const std::string key = runCycle(sim, view);
      if (runParameterCommand(screen, sim, scene.parameterLabels, key) == CommandOutcome::close) {
        break;
      }
    }
    showClosingScreen(screen);
  } catch (const RunError& error) {
    // The error stop: the line on the active page, and a copy for the user, since the page
    // vanishes with the display.
    end.status = error.number();
    end.errorLine = screen::errorLineText(error.code(), error.stopPosition());
    try {
      screen::errorStop(screen, error);
    } catch (const RunError&) {
      // The line could not be drawn; the copy still tells what happened.
    }
    if (atStop) atStop(end.errorLine, error.code());
    if (atRun && current) atRun(*current, true);
    // A person at the window sees the line before the display goes.
    end.applied = std::move(applied);
    end.startAgain =
        screen.surface.platform().showStop(end.errorLine, screen::errorExplanation(error.code())) ==
        platform::StopChoice::startAgain;
  } catch (const platform::SessionEnd& sessionEnd) {
    end.status = sessionEnd.status;
  }
  screen.surface.closeScreen();
  return end;
}

std::vector<ParameterSetting> settingsThatWorked(const std::vector<ParameterSetting>& applied) {
  for (std::size_t count = 1; count <= applied.size(); ++count) {
    if (!computes({applied.begin(), applied.begin() + static_cast<std::ptrdiff_t>(count)})) {
      return {applied.begin(), applied.begin() + static_cast<std::ptrdiff_t>(count - 1)};
    }
  }
  if (applied.empty()) return {};
  return {applied.begin(), applied.end() - 1};
}

namespace {

// The display in front of the backend for the runs of a session: it stays open from one run
// to the next when the person chose to start again, and is given back after the last. When the
// title is skipped, the first key a run waits for is an Enter it presses itself.
class HeldDisplay final : public platform::Platform {
 public:
  HeldDisplay(platform::Platform& inner, bool skipTitle) : inner_(inner), skipTitle_(skipTitle) {}
  void open(const platform::PageSet& pages) override {
    inner_.setStopFlag(stopFlag());
    inner_.open(pages);
    enterDue_ = skipTitle_;
  }
  void refresh() override { inner_.refresh(); }
  std::optional<platform::Key> pollKey() override { return inner_.pollKey(); }
  platform::Key waitKey() override {
    if (std::exchange(enterDue_, false)) return platform::Key{kEnterCode, 0};
    return inner_.waitKey();
  }
  void discardKeys() override { inner_.discardKeys(); }
  void beep() override { inner_.beep(); }
  platform::StopChoice showStop(std::string_view errorLine, std::string_view explanation) override {
    const platform::StopChoice choice = inner_.showStop(errorLine, explanation);
    holdOnClose_ = choice == platform::StopChoice::startAgain;
    return choice;
  }
  void close() override {
    if (std::exchange(holdOnClose_, false) || std::exchange(closed_, true)) return;
    inner_.close();
  }

 private:
  static constexpr std::uint8_t kEnterCode = 13;  // as a key script's {enter}
  platform::Platform& inner_;
  bool skipTitle_;
  bool enterDue_ = false;
  bool holdOnClose_ = false;
  bool closed_ = false;
};

}  // namespace

ProgramEnd runSession(platform::Platform& platform, StepSink* steps, SessionStart start,
                      const StopNotice& atStop) {
  HeldDisplay display(platform, start.skipTitle);
  std::vector<ParameterSetting> settings = std::move(start.settings);
  // Each run's pages stay while the display may still show them.
  std::vector<std::unique_ptr<screen::ScreenServices>> screens;
  for (;;) {
    screens.push_back(std::make_unique<screen::ScreenServices>(display));
    ProgramEnd end = runProgram(*screens.back(), steps, settings, atStop);
    if (!end.startAgain) {
      display.close();
      return end;
    }
    settings = settingsThatWorked(end.applied);
  }
}

}  // namespace torvel
