// SPDX-License-Identifier: MIT
// The text of the error line that ends the program after a run-time fault, and what its number
// means in words.
#pragma once

#include <string>
#include <string_view>

#include "numeric/numeric.h"

namespace torvel::screen {

// "Error", the error number and the statement position in the standard number form, e.g.
// "Error 11  at pgm-ctr: 2101 " (no line end).
std::string errorLineText(ErrorCode code, int stopPosition);

// One plain sentence saying what the error number means, for the person at the program (the
// line itself names only the number); no line end.
std::string_view errorExplanation(ErrorCode code);

}  // namespace torvel::screen
