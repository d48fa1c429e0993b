// SPDX-License-Identifier: MIT
// The run-time error stop: the numbered error line written on the active page when a fault
// ends the program. Giving the display back is the caller's last step.
#pragma once

#include "numeric/numeric.h"
#include "screen/screen_services.h"

namespace torvel::screen {

// Writes the error line from the cursor, character by character, without the fit rule or
// the stop test. Writes nothing when the display never entered its graphics mode.
void errorStop(ScreenServices& screen, const RunError& error);

}  // namespace torvel::screen
