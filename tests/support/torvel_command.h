// SPDX-License-Identifier: MIT
// The command that runs the program under test, for a shell: the binary and, in a cross
// build, the emulator in front of it ("qemu-aarch64 -L ... torvel").
#pragma once

#include <string>

namespace torvel::testing {

inline std::string torvelCommandLine() {
  const std::string runner = TORVEL_RUNNER;
  return runner.empty() ? std::string(TORVEL_BINARY) : runner + " " + TORVEL_BINARY;
}

}  // namespace torvel::testing
