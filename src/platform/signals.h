// SPDX-License-Identifier: MIT
// The signals that end a run from outside: SIGINT, SIGTERM, SIGHUP and SIGPIPE. Their handlers
// only note the first one; the backends look at the note at every look at the keyboard and end
// the session, so the program finishes or removes its files and gives the display back. Every
// later signal is noted as well and otherwise ignored, so that the second SIGTERM a `timeout`
// sends to the process group cannot cut the ending short. A signal that was ignored when the
// program started (`nohup`, a script's background job) stays ignored. One piece serves every
// backend.
//
// Reads and waits go on after a signal (the handlers restart them), except the waits of the
// outputs: an output that blocks (a FIFO without a reader, a full pipe) waits on the wake
// descriptor too, and gives up when a signal has arrived that no backend has taken yet.
#pragma once

namespace torvel::platform {

// Installs the handlers for the rest of the process; calling it again does nothing.
void noteEndingSignals();

// The signal that arrived first, 0 while none has.
int endingSignal();

// endingSignal() for a backend that now ends the session because of it: the signals that
// have arrived so far count as answered.
int takeEndingSignal();

// Whether an ending signal has arrived that no backend has taken yet: a wait for an output
// then gives up, as the session is to end.
bool endingSignalUnanswered();

// A descriptor that turns readable when an ending signal arrives, to wait on beside an
// output; -1 before noteEndingSignals. drainSignalWake() makes it unreadable again.
int signalWakeDescriptor();
void drainSignalWake();

// Blocks until a signal has been noted or releaseSignalWaiter() is called; returns
// endingSignal(). For a thread that wakes an event loop.
int waitForEndingSignal();
void releaseSignalWaiter();

}  // namespace torvel::platform
