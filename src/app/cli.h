// SPDX-License-Identifier: MIT
// The command line: the window (default), the headless mode and the curve command.
#pragma once

namespace torvel {

// Parses the command line, runs what it asks for and returns the exit status.
int runTorvel(int argc, char** argv);

}  // namespace torvel
