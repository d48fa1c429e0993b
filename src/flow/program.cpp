#include "flow/program.h"

#include "display/light_curve.h"
#include "display/orbit_view.h"
#include "display/parameter_panel.h"
#include "flow/main_cycle.h"
#include "flow/parameters.h"
#include "platform/platform.h"
#include "screen/error_line.h"
#include "screen/error_stop.h"

// Statements 1201-1212 and 1401-1420 name the places a fault can be reported from.

namespace torvel {

using num::at;
using num::store;
using num::x;

static_assert(sizeof("Suggestions or comments to: torvel@example.org. ") == 48 + 1);
static_assert(sizeof("TORVEL by the TORVEL developers, December 2026 ") == 47 + 1);
const std::string_view kContactLine = "Suggestions or comments to: torvel@example.org. ";
const std::string_view kCreditLine = "TORVEL by the TORVEL developers, December 2026 ";

namespace {

constexpr int kMode = 9;

// A step as the user sees it: drawn on the hidden page, the pages exchanged at its start.
class ScreenView final : public CycleView {
 public:
  ScreenView(screen::ScreenServices& screen, StepSink* trace) : screen_(screen), trace_(trace) {}

  void selectPages(const RunState& run) override {
    at(1301);
    screen_.surface.selectScreen(kMode, 0, x(run.activePage), x(run.visualPage));
  }
  void contactNotice() override {
    at(1304);
    screen_.console.setCursor(12, 50);
    screen_.console.printText("Contact Binary!");
    screen_.console.newLine();
  }
  PlotPoint lightCurvePoint(const SystemParameters& params, RunState& run,
                            const ModelState& model) override {
    return drawLightCurvePoint(screen_.surface, params, run, model);
  }
  void orbitView(const SystemParameters& params, RunState& run, const ModelState& model) override {
    drawOrbitView(screen_.surface, params, run, model);
  }
  void stepDone(const StepRecord& record) override {
    if (trace_ != nullptr) trace_->write(record);
  }
  std::string pollKey() override {
    at(1305);
    return screen_.keyboard.pollKey();
  }

 private:
  screen::ScreenServices& screen_;
  StepSink* trace_;
};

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
  at(1201);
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
  at(1202);
  screen.keyboard.readLine("                        Press enter. ");
  screen.keyboard.readTextItem();
}

void showClosingScreen(screen::ScreenServices& screen) {
  screen::TextConsole& con = screen.console;
  at(1203);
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
  at(1204);
  screen.keyboard.readLine("Press enter. ");
  screen.keyboard.readTextItem();
}

CommandOutcome runParameterCommand(screen::ScreenServices& screen, SystemParameters& params,
                                   RunState& run) {
  if (run.lastKey == "x" || run.lastKey == "X") return CommandOutcome::close;
  screen::TextConsole& con = screen.console;

  // The dialogue runs on page 1, shown while the user types; the page numbers of the run
  // state are left alone, so the alternation goes on where it stopped.
  at(1401);
  screen.surface.selectScreen(kMode, 0, 1, 1);
  con.setCursor(14, 1);
  for (int i = 0; i < 10; ++i) {
    con.printText(params.blankLine);
    con.newLine();
  }
  con.setCursor(17, 1);

  at(1402);
  const float parameterNumber = store(x(static_cast<float>(con.firstCharCode(run.lastKey))) - 48);
  if (parameterNumber >= 1) {
    con.printText(run.parameterLabels[static_cast<std::size_t>(parameterNumber)]);
    con.newLine();
  }
  if (parameterNumber >= 1 && parameterNumber <= 7) {
    const int number = static_cast<int>(parameterNumber);
    const Prompt& prompt = kPrompts[number - 1];
    if (!prompt.note.empty()) {
      con.printText(prompt.note);
      con.newLine();
    }
    at(1403);
    screen.keyboard.readLine(prompt.prompt);
    const Ext value = screen.keyboard.readNumberItem();
    applyParameterValue(params, number, value);
  }
  if (parameterNumber == 8) return CommandOutcome::close;

  exchangeStarsIfNeeded(params);
  resetPreviousPoint(params, run);
  return CommandOutcome::restart;
}

ProgramEnd runProgram(screen::ScreenServices& screen, StepSink* trace) {
  SystemParameters params;
  RunState run;
  ModelState model;
  CycleCounters counters;
  ScreenView view(screen, trace);
  ProgramEnd end;
  try {
    showTitleScreen(screen);
    loadDefaults(params, run);
    for (;;) {
      recomputeDerived(params, run);
      preparePage(screen, params, run, 0);
      preparePage(screen, params, run, 1);
      runCycle(params, run, model, view, counters);
      if (runParameterCommand(screen, params, run) == CommandOutcome::close) break;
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
    // A person at the window sees the line before the display goes.
    screen.surface.platform().showStop(end.errorLine, screen::errorExplanation(error.code()));
  } catch (const platform::SessionEnd& sessionEnd) {
    end.status = sessionEnd.status;
  }
  screen.surface.closeScreen();
  return end;
}

}  // namespace torvel
