#include "platform/sdl/signals.h"

#include <SDL.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace torvel::platform::sdl {
namespace {

std::atomic<int> g_received{0};
std::atomic<bool> g_quit{false};
sem_t g_wake;
std::thread g_watcher;
struct sigaction g_oldInt;
struct sigaction g_oldTerm;
bool g_installed = false;
std::atomic<bool> g_endChildren{false};

// Ends the processes the program's main thread has started (on Linux, which lists them).
void endChildren() {
  const std::string pid = std::to_string(::getpid());
  std::ifstream list("/proc/" + pid + "/task/" + pid + "/children");
  for (long child = 0; list >> child;) {
    // The child is a copy of this process, with its handlers: only SIGKILL ends it for sure.
    if (child > 0) ::kill(static_cast<pid_t>(child), SIGKILL);
  }
}

extern "C" void onSignal(int sig) {
  int none = 0;
  if (!g_received.compare_exchange_strong(none, sig) && none == sig) {
    // The same signal again before the program got to the first: end the ordinary way.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  sem_post(&g_wake);  // async-signal-safe
}

}  // namespace

SignalWatch::SignalWatch(unsigned wakeEvent) {
  g_received.store(0);
  g_quit.store(false);
  sem_init(&g_wake, 0, 0);
  g_watcher = std::thread([wakeEvent] {
    for (;;) {
      while (sem_wait(&g_wake) != 0) {
      }
      if (g_quit.load()) return;
      if (g_endChildren.load()) endChildren();
      SDL_Event event{};
      event.type = wakeEvent;
      SDL_PushEvent(&event);  // wakes a thread blocked in SDL_WaitEventTimeout
    }
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_oldInt);
  sigaction(SIGTERM, &action, &g_oldTerm);
  g_installed = true;
}

SignalWatch::~SignalWatch() {
  stop();
}

int SignalWatch::received() const {
  return g_received.load();
}

void SignalWatch::endChildrenOnSignal(bool on) {
  g_endChildren.store(on);
  if (on && g_received.load() != 0) endChildren();
}

void SignalWatch::stop() {
  if (!g_installed) return;
  sigaction(SIGINT, &g_oldInt, nullptr);
  sigaction(SIGTERM, &g_oldTerm, nullptr);
  g_installed = false;
  g_quit.store(true);
  sem_post(&g_wake);
  g_watcher.join();
  sem_destroy(&g_wake);
}

}  // namespace torvel::platform::sdl
