// SPDX-License-Identifier: MIT
// The signals that end a run from outside: SIGINT, SIGTERM, SIGHUP and SIGPIPE. Their handlers
// only note the first one; the backends look at the note at every look at the keyboard and end
// the session, so the program finishes or removes its files and gives the display back. Every
// later signal is noted as well and otherwise ignored, so that the second SIGTERM a `timeout`
// sends to the process group cannot cut the ending short. One piece serves every backend.
#pragma once

namespace torvel::platform {

// Installs the handlers for the rest of the process; calling it again does nothing.
void noteEndingSignals();

// The signal that arrived first, 0 while none has.
int endingSignal();

// Blocks until a signal has been noted or releaseSignalWaiter() is called; returns
// endingSignal(). For a thread that wakes an event loop.
int waitForEndingSignal();
void releaseSignalWaiter();

}  // namespace torvel::platform
