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
//
// Under Node (the WebAssembly build) the command's main thread catches the signals and this
// module reads what it noted (app/web/node-pre.js); a signal ignored at the start is one the
// command's launcher named. There is no wake descriptor: the outputs there never block, and
// sleep between their tries through sleepUntilSignal.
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

// A write that failed with EPIPE: natively SIGPIPE has arrived with it; under Node, which
// ignores SIGPIPE, this notes it as arrived (once the ending signals are noted, and unless it
// was ignored at the start).
void noteBrokenPipe();

// Sleeps up to `milliseconds`, less when an ending signal arrives; under Node only (natively
// the outputs wait on the wake descriptor).
void sleepUntilSignal(double milliseconds);

// Blocks until a signal has been noted or releaseSignalWaiter() is called; returns
// endingSignal(). For a thread that wakes an event loop.
int waitForEndingSignal();
void releaseSignalWaiter();

}  // namespace torvel::platform
