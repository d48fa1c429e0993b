// SPDX-License-Identifier: MIT
// The platform boundary: the few things the screen services need from the machine.
//
// A backend shows the visual page, hands out keys from a keyboard queue, reports Ctrl+Break,
// sounds the beep and gives the display back. The core never sees a window system; SDL stays
// inside its own backend, and the headless backend implements the same methods for scripts
// and tests. A new backend is this checklist:
//
//   setStopFlag  before open; the backend sets the flag on Ctrl+Break, at any time
//   open         once, when the display enters its graphics mode; `pages` stays valid
//                until close
//   refresh      any number of times between open and close: the visual page was
//                switched or drawn on, show it when convenient
//   pollKey      the main cycle's look at the keyboard, once per step; never waits for a
//                key (a paced backend may sleep here until the step's time has come)
//   waitKey      a line input waiting for a key; sleeps until one arrives
//   discardKeys  drops every key waiting in the queue
//   beep         starts the bell tone and returns at once
//   showStop     at most once, after an error stop has printed its line and before close:
//                a backend with a person watching shows them the error line and what it
//                means, and returns their choice when they have seen it: to quit, or to
//                start the program again (by default it shows nothing and quits)
//   close        once, last: gives the display back
//
// pollKey and waitKey may throw SessionEnd when the session must end now (the key script is
// used up, the window was closed, a signal arrived); the top level then ends the program
// cleanly with the status it carries.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/page.h"

namespace torvel::platform {

// A key from the queue: a character code, or code 0 with the scan code of a key that has
// no character.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// What the person chose at an error stop.
enum class StopChoice { quit, startAgain };

// Thrown by a backend when the session ends from outside the program.
struct SessionEnd {
  int status = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  void setStopFlag(std::atomic<bool>* flag) { stopFlag_ = flag; }
  std::atomic<bool>* stopFlag() const { return stopFlag_; }

  virtual void open(const PageSet& pages) = 0;
  virtual void refresh() {}
  virtual std::optional<Key> pollKey() = 0;
  virtual Key waitKey() = 0;
  virtual void discardKeys() = 0;
  virtual void beep() = 0;
  // The program stops on a fault: `errorLine` as printed on the page, `explanation` one plain
  // sentence saying what its number means.
  virtual StopChoice showStop(std::string_view /*errorLine*/, std::string_view /*explanation*/) {
    return StopChoice::quit;
  }
  virtual void close() = 0;

 protected:
  // Called by the backend when the user presses Ctrl+Break.
  void requestStop() {
    if (stopFlag_ != nullptr) stopFlag_->store(true);
  }

 private:
  std::atomic<bool>* stopFlag_ = nullptr;
};

}  // namespace torvel::platform
