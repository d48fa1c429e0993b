// SPDX-License-Identifier: MIT
// The window backend itself. The program reaches it only through Platform (and
// createSdlPlatform); the tests also read back what the window shows.
//
// Drawing: the window's own pixels (its surface) are drawn on the CPU, without a renderer: the
// visual page is enlarged into the letterboxed picture as PageScaler describes. The window
// keeps a copy of the page it last showed; a redraw enlarges only the areas of the page that
// changed since and sends just those rectangles to the window system. An animation step
// changes a few small areas, and a still page costs one comparison.
//
// Timing: each pollKey is one step of the main cycle. A paced step first sleeps until its
// time, then shows the visual page and takes the pending window events. Drawing announced by
// refresh() is shown at most once per frame interval; waitKey sleeps in the event loop.
//
// Keys the window keeps: Alt+Enter (full screen), Pause (holds the program until the next key,
// which is used up; the paused window sleeps), Ctrl+F5 and Ctrl+Alt+F5 or Ctrl+F6 (handed to
// the HotkeyHandler). None of them reaches the program.
//
// Notices (notice.h): drawn over the enlarged page in the window's pixels only. A redraw
// repaints the notice's area when the notice changes or the page under it does; while nothing
// changes the window sleeps as before, and a fading notice wakes it only for its steps.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/key_actions.h"
#include "platform/page.h"
#include "platform/platform.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/notice.h"
#include "platform/sdl/pacing.h"
#include "platform/sdl/scaler.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/signals.h"

namespace torvel::platform::sdl {

// What the window shows, one 0xAARRGGBB value per output pixel, row by row.
struct Frame {
  Size size;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.w) +
                  static_cast<std::size_t>(x)];
  }
};

class WindowPlatform final : public Platform, private KeyActionTarget {
 public:
  // Returns nullptr, with the one-line message in *error, when SDL or the window fails.
  static std::unique_ptr<WindowPlatform> create(const WindowOptions& options, std::string* error);
  ~WindowPlatform() override;
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  void open(const PageSet& pages) override;
  void refresh() override;
  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void discardKeys() override;
  void beep() override;
  // A message box over the window with the error line and its explanation, and the buttons
  // "Start again" (Enter) and "Quit" (Escape); returns the choice, quit when the box could not
  // be shown or the session ends meanwhile.
  StopChoice showStop(std::string_view errorLine, std::string_view explanation) override;
  void close() override;

  // Draws the window as the next redraw would, reads it back, and shows it.
  Frame captureFrame();
  // Takes the window events waiting now, as a step would.
  void takeEvents() { pumpEvents(); }
  bool fullscreen() const { return fullscreen_; }
  SDL_Window* window() const { return window_; }
  std::size_t queuedKeys() const { return queue_.size(); }
  bool paused() const override { return paused_; }
  // What the last redraw sent to the window, in output pixels (all of it after a resize).
  const std::vector<SDL_Rect>& lastUpdate() const { return updates_; }

 private:
  explicit WindowPlatform(const WindowOptions& options);
  bool init(std::string* error);

  // The window's first place and size for a frame of these borders: the scale asked for, or
  // the largest that fits the usable area of the screen; the window wholly on the screen.
  Rect startingPlace(Borders borders) const;
  // For a while after the window is shown: placed again by the frame the window manager gives
  // it, once it is named.
  void placeByFrame();

  void pumpEvents();
  void handle(const SDL_Event& event);
  // The key actions (platform/key_actions.h).
  void queueKey(Key key) override { queue_.push_back(key); }
  void stopKey() override { requestStop(); }
  void toggleFullscreen() override;
  void hotkey(Hotkey key) override;
  bool canPause() const override { return pages_ != nullptr; }
  void setPaused(bool paused) override;
  // Sleeps in the event loop while paused, until a key ends the pause or the session ends.
  void holdWhilePaused();
  void updateTitle();
  bool endPending() const;
  // Throws SessionEnd when a signal arrived or the window was closed.
  void checkEnd() const;

  // Brings the window up to date with the visual page; false when it has nothing to draw on.
  bool present(Clock::time_point now);
  bool adoptSurface(SDL_Surface* surface);
  void draw(Clock::time_point now);
  // The notices: shown anew, due to be drawn again, and how long a wait may sleep for them.
  void showNotice(std::string text);
  bool noticeDue(Clock::time_point now) const;
  int noticeTimeout(Clock::time_point now, int timeout) const;
  // Draws the page again over `area` of the output (the border black), without sending it.
  void restore(const Rect& area, const Page& page, std::uint32_t* pixels, std::size_t pitch);

  void openAudio();
  void settleAudio();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  // The window's pixels, valid until its size changes; drawn on directly when its pixels are
  // four 8-bit channels, else through `staging_`.
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* staging_ = nullptr;
  PageScaler scaler_;
  Palette32 palette_{};
  NoticeColours noticeColours_{};
  Page shownPage_;           // the page as the window last showed it
  bool wholeRedraw_ = true;  // the window's pixels must all be drawn again
  bool resend_ = false;      // the window system lost them: send them all again
  std::vector<SDL_Rect> updates_;

  const PageSet* pages_ = nullptr;
  std::deque<Key> queue_;
  KeyTranslator translator_;
  bool fullscreen_ = false;
  bool closeRequested_ = false;
  bool paused_ = false;
  bool framePending_ = false;  // the window waits for its frame to be named
  Clock::time_point frameDeadline_{};
  bool recording_ = false;  // as the title last said

  Notices notices_;
  std::vector<NoticeLook> noticesShown_;         // as the window last drew them
  Rect noticeArea_;                              // where it drew them, in output pixels
  bool noticeDirty_ = false;                     // a notice came or went since
  std::optional<Clock::time_point> noticeNext_;  // when the notices next change by themselves

  StepPacer pacer_;
  FrameThrottle throttle_;
  bool redrawPending_ = false;
  Clock::time_point lastPump_{};

  Uint32 wakeEvent_ = 0;
  std::unique_ptr<SignalWatch> signals_;

  SDL_AudioDeviceID audio_ = 0;
  bool audioTried_ = false;
  bool audioPlaying_ = false;
  std::vector<std::int16_t> tone_;

  bool sdlStarted_ = false;
  bool closed_ = false;
};

}  // namespace torvel::platform::sdl
