// SPDX-License-Identifier: MIT
#include "app/exit_status.h"

#include <iostream>

namespace torvel {

// Puts problems on standard error under a single "torvel: " prefix, which usageError adds through
// tell only where it is missing.
void tell(const std::string& problem) {
  std::cerr << "torvel: " << problem << "\n";
}

int usageError(const std::string& problem) {
  if (problem.rfind("torvel: ", 0) == 0) {
    std::cerr << problem << "\n";
  } else {
    tell(problem);
  }
  return kUsageError;
}

}  // namespace torvel
