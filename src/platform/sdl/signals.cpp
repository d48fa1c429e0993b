// SPDX-License-Identifier: MIT
#include "platform/sdl/signals.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/signals.h"

namespace torvel::platform::sdl {
namespace {

std::atomic<bool> g_quit{false};
std::thread g_watcher;
std::atomic<bool> g_endChildren{false};
// The process whose thread the watcher is: a forked child (SDL's message box) has the object
// but not the thread, and must not wait for it when Xlib ends the child with exit().
pid_t g_watcherOwner = 0;

// Ends the processes the program's main thread has started (on Linux, which lists them).
void endChildren() {
  const std::string pid = std::to_string(::getpid());
  std::ifstream list("/proc/" + pid + "/task/" + pid + "/children");
  for (long child = 0; list >> child;) {
    // The child is a copy of this process, with its handlers: only SIGKILL ends it for sure.
    if (child > 0) ::kill(static_cast<pid_t>(child), SIGKILL);
  }
}

void stopWatcher() {
  if (!g_watcher.joinable()) return;
  if (::getpid() != g_watcherOwner) {
    g_watcher.detach();  // a copy of the object without its thread: nothing to wait for
    return;
  }
  g_quit.store(true);
  releaseSignalWaiter();
  g_watcher.join();
}

}  // namespace

SignalWatch::SignalWatch(unsigned wakeEvent) {
  noteEndingSignals();
  // A library that ends the process with exit() (Xlib does when the connection to the display
  // is lost) must not find the thread still running: that would abort the process.
  static const bool stopsAtExit = std::atexit(stopWatcher) == 0;
  (void)stopsAtExit;
  g_quit.store(false);
  g_watcherOwner = ::getpid();
  g_watcher = std::thread([wakeEvent] {
    for (;;) {
      const int signal = waitForEndingSignal();
      if (g_quit.load()) return;
      if (signal == 0) continue;  // a wake-up left over from an earlier watch
      if (g_endChildren.load()) endChildren();
      SDL_Event event{};
      event.type = wakeEvent;
      SDL_PushEvent(&event);  // wakes a thread blocked in SDL_WaitEventTimeout
      return;
    }
  });
}

SignalWatch::~SignalWatch() {
  stop();
}

int SignalWatch::received() const {
  return endingSignal();
}

void SignalWatch::endChildrenOnSignal(bool on) {
  g_endChildren.store(on);
  if (on && endingSignal() != 0) endChildren();
}

void SignalWatch::stop() {
  stopWatcher();
}

}  // namespace torvel::platform::sdl
