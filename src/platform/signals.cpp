// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace torvel::platform {
namespace {

#ifdef __EMSCRIPTEN__
// WebAssembly has no signals. Under Node the command's main thread catches them and keeps, in
// words this thread reads (app/web/node-pre.js), the first and how many have arrived; once the
// program has noted them it leaves the ending to the program. The page has none.
EM_JS(void, torvel_js_signals_noted, (), {
  if (typeof Module.torvelNode != 'undefined') Module.torvelNode.noted();
});
EM_JS(int, torvel_js_ending_signal, (),
      { return typeof Module.torvelNode != 'undefined' ? Module.torvelNode.first() : 0; });
EM_JS(int, torvel_js_signals_arrived, (),
      { return typeof Module.torvelNode != 'undefined' ? Module.torvelNode.arrived() : 0; });
EM_JS(void, torvel_js_broken_pipe, (), {
  if (typeof Module.torvelNode != 'undefined') Module.torvelNode.brokenPipe();
});
EM_JS(void, torvel_js_sleep_until_signal, (double milliseconds), {
  if (typeof Module.torvelNode != 'undefined') Module.torvelNode.sleep(milliseconds);
});
#endif

std::atomic<int> g_first{0};
std::atomic<unsigned long> g_arrived{0};
std::atomic<unsigned long> g_answered{0};
sem_t g_wake;
int g_wakePipe[2] = {-1, -1};
std::once_flag g_installed;

extern "C" void noteSignal(int signal) {
  const int saved = errno;
  g_arrived.fetch_add(1);
  const char byte = 1;
  // Non-blocking: a full pipe is readable already.
  if (g_wakePipe[1] >= 0) (void)!::write(g_wakePipe[1], &byte, 1);
  int none = 0;
  if (g_first.compare_exchange_strong(none, signal)) sem_post(&g_wake);  // async-signal-safe
  errno = saved;
}

// The pipe the handlers write a byte to, non-blocking at both ends. WebAssembly has no signals
// to wake a wait for: there the outputs wait as they may.
void makeWakePipe() {
#ifndef __EMSCRIPTEN__
  if (::pipe(g_wakePipe) != 0) {
    g_wakePipe[0] = g_wakePipe[1] = -1;
    return;
  }
  for (const int fd : g_wakePipe) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
#endif
}

}  // namespace

void noteEndingSignals() {
  std::call_once(g_installed, [] {
#ifdef __EMSCRIPTEN__
    torvel_js_signals_noted();
#endif
    sem_init(&g_wake, 0, 0);
    makeWakePipe();
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Reads and waits go on after a signal; the ending is taken at the next look at the
    // keyboard, which never waits long. The outputs' waits watch the wake pipe instead.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      // A signal the program was started with ignored (nohup, a background job of a script)
      // was meant not to reach it.
      struct sigaction inherited {};
      if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
      sigaction(signal, &action, nullptr);
    }
  });
}

#ifdef __EMSCRIPTEN__
namespace {

// The signals that arrived, as the main thread counted them.
unsigned long arrivedSignals() {
  return static_cast<unsigned long>(torvel_js_signals_arrived());
}

}  // namespace

int endingSignal() {
  if (g_first.load() == 0) g_first.store(torvel_js_ending_signal());
  return g_first.load();
}

void noteBrokenPipe() {
  torvel_js_broken_pipe();
}

void sleepUntilSignal(double milliseconds) {
  torvel_js_sleep_until_signal(milliseconds);
}
#else
namespace {

unsigned long arrivedSignals() {
  return g_arrived.load();
}

}  // namespace

int endingSignal() {
  return g_first.load();
}

void noteBrokenPipe() {}

void sleepUntilSignal(double /*milliseconds*/) {}
#endif

int takeEndingSignal() {
  const int signal = endingSignal();
  if (signal != 0) g_answered.store(arrivedSignals());
  return signal;
}

bool endingSignalUnanswered() {
  return arrivedSignals() != g_answered.load();
}

int signalWakeDescriptor() {
  return g_wakePipe[0];
}

void drainSignalWake() {
  char bytes[64];
  if (g_wakePipe[0] < 0) return;
  while (::read(g_wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

int waitForEndingSignal() {
  while (sem_wait(&g_wake) != 0 && errno == EINTR) {
  }
  return g_first.load();
}

void releaseSignalWaiter() {
  sem_post(&g_wake);
}

}  // namespace torvel::platform
