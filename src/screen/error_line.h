// The text of the error line that ends the program after a run-time fault.
#pragma once

#include <string>

#include "numeric/numeric.h"

namespace torvel::screen {

// "Error", the error number and the statement position in the standard number form, e.g.
// "Error 11  at pgm-ctr: 2101 " (no line end).
std::string errorLineText(ErrorCode code, int stopPosition);

}  // namespace torvel::screen
