// SPDX-License-Identifier: MIT
// The command line's exit statuses besides a run's own (0, or the error number of an error
// stop), and how a problem is told on standard error.
#pragma once

#include <string>

namespace torvel {

// An option or an input refused before anything runs.
inline constexpr int kUsageError = 2;
// The run went as asked, but one of its files could not be written.
inline constexpr int kOutputError = 1;

// Writes "torvel: PROBLEM" as one line on standard error.
void tell(const std::string& problem);

// Tells `problem` (the window's own messages already start with "torvel: " and are written as
// they are) and gives the status of a refused option.
int usageError(const std::string& problem);

}  // namespace torvel
