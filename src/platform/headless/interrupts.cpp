#include "platform/headless/interrupts.h"

#include <csignal>

namespace torvel::platform {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void noteInterrupt(int signal) {
  if (received == 0) {
    received = signal;
  } else {
    // A second signal while the first waits to be acted on: end the ordinary way.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace

void watchInterrupts() {
  struct sigaction action {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int interruptReceived() {
  return received;
}

}  // namespace torvel::platform
