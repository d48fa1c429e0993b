#include "platform/sdl/signals.h"

#include <SDL.h>

#include <atomic>
#include <thread>

#include "platform/signals.h"

namespace torvel::platform::sdl {
namespace {

std::atomic<bool> g_quit{false};
std::thread g_watcher;

}  // namespace

SignalWatch::SignalWatch(unsigned wakeEvent) {
  noteEndingSignals();
  g_quit.store(false);
  g_watcher = std::thread([wakeEvent] {
    for (;;) {
      const int signal = waitForEndingSignal();
      if (g_quit.load()) return;
      if (signal == 0) continue;  // a wake-up left over from an earlier watch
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

void SignalWatch::stop() {
  if (!g_watcher.joinable()) return;
  g_quit.store(true);
  releaseSignalWaiter();
  g_watcher.join();
}

}  // namespace torvel::platform::sdl
