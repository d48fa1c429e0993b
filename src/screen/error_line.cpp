// SPDX-License-Identifier: MIT
#include "screen/error_line.h"

#include "screen/number_format.h"

namespace torvel::screen {

std::string errorLineText(ErrorCode code, int stopPosition) {
  // The literals have no blank after "Error" or the colon because numberText brings its own: 11
  // comes with one on each side, hence the two before "at".
  return "Error" + numberText(static_cast<int>(code)) + " at pgm-ctr:" + numberText(stopPosition);
}

// The views point at string literals, so they stay valid after the return.
std::string_view errorExplanation(ErrorCode code) {
  switch (code) {
    case ErrorCode::divisionByZero:
      return "Division by zero: the values given cannot be computed (for example a mass ratio "
             "of 0 or an eccentricity of 1).";
    case ErrorCode::overflow:
      return "Overflow: a value became too large for the program's numbers (for example a "
             "very large value typed).";
    case ErrorCode::invalidArgument:
      return "Invalid operation: the values given cannot be computed (for example an "
             "eccentricity above 1).";
    case ErrorCode::fillStoreFull:
      return "The fill's store ran full: a shape on the screen was too complicated to paint.";
  }
  // A code that matches no case leaves the switch and gets this general sentence.
  return "The program stopped on a run-time error.";
}

}  // namespace torvel::screen
