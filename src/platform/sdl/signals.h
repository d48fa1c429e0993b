// SPDX-License-Identifier: MIT
// The ending signals in a windowed session: the shared note of platform/signals.h, and a small
// watcher thread that wakes the event loop when a signal arrives, so that a wait for a key
// ends at once.
#pragma once

namespace torvel::platform::sdl {

class SignalWatch {
 public:
  // Installs the handlers (they stay for the rest of the process, so that a signal during the
  // ending is still only noted); `wakeEvent` is the SDL user event type pushed when a signal
  // arrives. Only one watch may exist at a time.
  explicit SignalWatch(unsigned wakeEvent);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that arrived first, 0 while none has.
  int received() const;

  // While on, a signal also ends the processes the main thread has started: SDL shows a
  // message box from a process of its own and waits for it, and the wait must end with the
  // session.
  void endChildrenOnSignal(bool on);

  // Stops the watcher thread; safe to call more than once.
  void stop();
};

}  // namespace torvel::platform::sdl
