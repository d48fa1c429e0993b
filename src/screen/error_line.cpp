#include "screen/error_line.h"

#include "screen/number_format.h"

namespace torvel::screen {

std::string errorLineText(ErrorCode code, int stopPosition) {
  return "Error" + numberText(static_cast<int>(code)) + " at pgm-ctr:" + numberText(stopPosition);
}

}  // namespace torvel::screen
