// SIGINT and SIGTERM end a windowed session: the handlers note the signal, and a small
// watcher thread wakes the event loop so that a wait for a key ends at once.
//
// A second signal of the same kind, while the first has not yet been acted on, ends the
// program the ordinary way (the program may be busy and not reach its next look at the
// keyboard).
#pragma once

namespace torvel::platform::sdl {

class SignalWatch {
 public:
  // Installs the handlers; `wakeEvent` is the SDL user event type pushed when a signal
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

  // Restores the handlers that were there before and stops the watcher thread; safe to call
  // more than once.
  void stop();
};

}  // namespace torvel::platform::sdl
