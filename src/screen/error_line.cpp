#include "screen/error_line.h"

#include "screen/number_format.h"

namespace torvel::screen {

std::string errorLineText(ErrorCode code, int stopPosition) {
  return "Error" + numberText(static_cast<int>(code)) + " at pgm-ctr:" + numberText(stopPosition);
}

std::string_view errorExplanation(ErrorCode code) {
  switch (code) {
    case ErrorCode::invalidArgument:
      return "Invalid operation: a calculation was given a value it cannot work with, for "
             "example an eccentricity above 1.";
    case ErrorCode::overflow:
      return "Overflow: a number became too large to store, for example a value typed too "
             "large.";
    case ErrorCode::divisionByZero:
      return "Division by zero: a calculation divided by zero, for example with a mass ratio "
             "of 0 or an eccentricity of 1.";
    case ErrorCode::fillStoreFull:
      return "The fill's store is full: a shape on the screen was too intricate to fill.";
  }
  return "The program met a fault it cannot go on from.";
}

}  // namespace torvel::screen
