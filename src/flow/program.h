// The program's top level: the title screen, the runs of the main cycle with their parameter
// commands, the closing screen, and the one place where a fault or an outside end of the
// session is caught and the display given back.
#pragma once

#include <string>

#include "flow/main_cycle.h"
#include "model/records.h"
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

// Acts on the key that ended the main cycle.
CommandOutcome runParameterCommand(screen::ScreenServices& screen, SystemParameters& params,
                                   RunState& run);

// How the program ended.
struct ProgramEnd {
  int status = 0;         // the exit status
  std::string errorLine;  // the error line after an error stop, else empty
};

// Runs the whole program on the screen services; `steps` (when given) receives the record of
// every step. Always gives the display back before it returns.
ProgramEnd runProgram(screen::ScreenServices& screen, StepSink* steps);

}  // namespace torvel
