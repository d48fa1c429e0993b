// The window backend itself. The program reaches it only through Platform (and
// createSdlPlatform); the tests also read back what the window shows.
//
// Drawing: the visual page goes through the palette into a 640 x 350 texture, which is
// enlarged a whole number of times pixel by pixel and then smoothly to the letterboxed size,
// so the page looks sharp at any window size, with at most one blended pixel at an edge.
//
// Timing: each pollKey is one step of the main cycle. A paced step first sleeps until its
// time, then shows the visual page and takes the pending window events. Drawing announced by
// refresh() is shown at most once per frame interval; waitKey sleeps in the event loop.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/page.h"
#include "platform/platform.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/pacing.h"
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

class WindowPlatform final : public Platform {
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
  void close() override;

  // Draws the window as the next redraw would, reads it back, and shows it.
  Frame captureFrame();
  // Takes the window events waiting now, as a step would.
  void takeEvents() { pumpEvents(); }
  bool fullscreen() const { return fullscreen_; }
  SDL_Window* window() const { return window_; }
  std::size_t queuedKeys() const { return queue_.size(); }

 private:
  explicit WindowPlatform(const WindowOptions& options);
  bool init(std::string* error);

  void pumpEvents();
  void handle(const SDL_Event& event);
  void push(Key key) { queue_.push_back(key); }
  void toggleFullscreen();
  // Throws SessionEnd when a signal arrived or the window was closed.
  void checkEnd() const;

  bool compose();
  void draw(Clock::time_point now);
  bool ensureTextures();
  void dropTextures();
  void uploadPage();

  void openAudio();
  void settleAudio();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* pageTexture_ = nullptr;
  SDL_Texture* scaledTexture_ = nullptr;
  Size scaledSize_;
  int maxTexture_ = 0;
  bool targets_ = false;

  const PageSet* pages_ = nullptr;
  std::deque<Key> queue_;
  KeyTranslator translator_;
  bool fullscreen_ = false;
  bool closeRequested_ = false;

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
