// SPDX-License-Identifier: MIT
// The browser backend: the pages on a canvas of the web page, with the keyboard, the bell and
// the pacing of the main cycle.
//
// The page's script (torvel-page.js) owns the canvas, the buttons and Web Audio; this backend
// hands it the pages and takes its key events. The program's blocking waits stay as they are:
// emscripten's Asyncify suspends the program at a wait and resumes it when the browser calls
// back, so the flow code does not change.
//
// Timing: each pollKey is one step of the main cycle. A paced step waits for its time on the
// browser's animation frames (or its timers, above the frame rate) and shows the visual page;
// an unpaced one lets the browser look at its events every few milliseconds. waitKey sleeps
// until a key event arrives.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/key_actions.h"
#include "platform/key_map.h"
#include "platform/platform.h"
#include "platform/sdl/pacing.h"

namespace torvel::platform::web {

class WebPlatform final : public Platform, private KeyActionTarget {
 public:
  // `speed`: steps of the main cycle per second, 0 for as fast as the browser runs them.
  explicit WebPlatform(int speed);

  void open(const PageSet& pages) override;
  void refresh() override;
  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void discardKeys() override;
  void beep() override;
  void close() override;

  // Whether Ctrl+Break was pressed in this session (it ends the program at its next text).
  bool breakPressed() const { return breakPressed_; }

 private:
  using Clock = sdl::Clock;

  void takeEvents();
  void present(Clock::time_point now);
  Key take();
  // The key actions (platform/key_actions.h). The page records nothing: Ctrl+Alt+F5 and
  // Ctrl+F6 do nothing here.
  void queueKey(Key key) override { queue_.push_back(key); }
  void stopKey() override;
  void toggleFullscreen() override;
  void hotkey(Hotkey key) override;
  bool paused() const override { return paused_; }
  bool canPause() const override { return pages_ != nullptr; }
  void setPaused(bool paused) override;
  void holdWhilePaused();

  const PageSet* pages_ = nullptr;
  std::deque<Key> queue_;
  KeyTranslator translator_;
  sdl::StepPacer pacer_;
  sdl::FrameThrottle throttle_;
  bool redrawPending_ = false;
  bool paused_ = false;
  Clock::time_point lastYield_{};
  bool closed_ = false;
  bool breakPressed_ = false;
};

}  // namespace torvel::platform::web
