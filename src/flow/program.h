// SPDX-License-Identifier: MIT
// The program's top level: the title screen, the runs of the main cycle with their parameter
// commands, the closing screen, and the one place where a fault or an outside end of the
// session is caught and the display given back.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "flow/main_cycle.h"
#include "flow/simulation.h"
#include "screen/screen_services.h"

namespace torvel {

enum class CommandOutcome { restart, close };

// The contact and credit lines of the closing screen.
extern const std::string_view kContactLine;  // 48 characters
extern const std::string_view kCreditLine;   // 47 characters

// The title screen: enters the graphics mode and waits for Enter.
void showTitleScreen(screen::ScreenServices& screen);

// The closing screen on page 1: waits for Enter. The caller then gives the display back.
void showClosingScreen(screen::ScreenServices& screen);

// Acts on `key`, the key that ended the main cycle; `labels` are the long parameter labels
// the panel shows (401 entries, 1 to 7 set).
CommandOutcome runParameterCommand(screen::ScreenServices& screen, Simulation& simulation,
                                   std::span<const std::string> labels, const std::string& key);

// How the program ended.
struct ProgramEnd {
  int status = 0;         // the exit status
  std::string errorLine;  // the error line after an error stop, else empty
  // After an error stop: every value the run applied, the settings first, in order (the last
  // is the one being applied, or whose run, when it stopped); and whether the person chose to
  // start again.
  std::vector<ParameterSetting> applied;
  bool startAgain = false;
};

// Called at an error stop with its line and code, before the platform shows the stop: the
// display may be lost while a box holds the program, and the line must be told by then.
using StopNotice = std::function<void(const std::string& errorLine, ErrorCode code)>;

// Called whenever a run of the main cycle is about to begin (after the start settings, after
// every parameter command), with the simulation as it then stands, and once more at an error
// stop (`stopped`) once the simulation exists.
using RunNotice = std::function<void(const Simulation& simulation, bool stopped)>;

// Runs the whole program on the screen services; `steps` (when given) receives every step.
// The settings are applied after the title screen and the defaults, before the first pages
// are prepared, each exactly as a value typed in the dialogue. Always gives the display back
// before it returns.
ProgramEnd runProgram(screen::ScreenServices& screen, StepSink* steps,
                      const std::vector<ParameterSetting>& settings = {},
                      const StopNotice& atStop = nullptr, const RunNotice& atRun = nullptr);

// The settings a run starts again with after an error stop: those of `applied` before the
// first whose system cannot be computed, with those before it; when every one can be, all
// but the last, which stopped the run.
std::vector<ParameterSetting> settingsThatWorked(const std::vector<ParameterSetting>& applied);

// How a session starts its runs.
struct SessionStart {
  std::vector<ParameterSetting> settings;  // applied as runProgram applies them
  bool skipTitle = false;                  // the title's Enter pressed for the person
};

// Runs the program on `platform` as runProgram does, each run on screen services of its own,
// and starts it anew, on the same display, after every error stop at which the person chose
// to (platform::StopChoice): with the settings that worked, as if given from the start.
// `atStop` hears of every error stop as runProgram tells it; returns the last run's end. Gives
// the display back once, at the end.
ProgramEnd runSession(platform::Platform& platform, StepSink* steps, SessionStart start,
                      const StopNotice& atStop = nullptr);

}  // namespace torvel
