// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace torvel::platform {
namespace {

std::atomic<int> g_first{0};
sem_t g_wake;
std::once_flag g_installed;

extern "C" void noteSignal(int signal) {
  const int saved = errno;
  int none = 0;
  if (g_first.compare_exchange_strong(none, signal)) sem_post(&g_wake);  // async-signal-safe
  errno = saved;
}

}  // namespace

void noteEndingSignals() {
  std::call_once(g_installed, [] {
    sem_init(&g_wake, 0, 0);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Reads and waits go on after a signal; the ending is taken at the next look at the
    // keyboard, which never waits long.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
  });
}

int endingSignal() {
  return g_first.load();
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
