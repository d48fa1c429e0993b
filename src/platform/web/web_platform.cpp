// SPDX-License-Identifier: MIT
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <array>
#include <chrono>

#include "platform/web/dom_keys.h"

// The page script's side: Module.torvelHost, set up by torvel-page.js before the program runs.

// Shows the visual page: the two pages' addresses and the address of the visual page number,
// which the page script also reads for window.torvel.page().
EM_JS(void, torvel_js_open, (const void* page0, const void* page1, const int* visual),
      { Module.torvelHost.open(page0, page1, visual); });
EM_JS(void, torvel_js_present, (), { Module.torvelHost.present(); });
// The display is given back: the page script keeps a copy of the page on view.
EM_JS(void, torvel_js_close, (), { Module.torvelHost.close(); });
EM_JS(void, torvel_js_beep, (), { Module.torvelHost.beep(); });
EM_JS(void, torvel_js_fullscreen, (), { Module.torvelHost.toggleFullscreen(); });
// Ctrl+F5: the page on view as a picture to save.
EM_JS(void, torvel_js_screenshot, (), { Module.torvelHost.screenshot(); });
// The program is held by Pause, or goes on.
EM_JS(void, torvel_js_paused, (int paused), { Module.torvelHost.paused(paused != 0); });
// One step of the main cycle ran; `empty` when its look at the keyboard found no key.
EM_JS(void, torvel_js_stepped, (int empty), { Module.torvelHost.stepped(empty); });
// A key was taken from the queue (`stop` for a Ctrl+Break instead), for the session's key
// script.
EM_JS(void, torvel_js_taken, (int code, int scan, int stop),
      { Module.torvelHost.taken(code, scan, stop); });
// The oldest key event not yet taken: its `code` and `key` as UTF-8 into the buffers, and its
// kind (0 none left, 1 key down, 2 key down repeated, 3 key up) with modifier bits above.
EM_JS(int, torvel_js_take_event, (char* code, int codeSize, char* key, int keySize), {
  const e = Module.torvelHost.takeEvent();
  if (!e) return 0;
  stringToUTF8(e.code, code, codeSize);
  stringToUTF8(e.key, key, keySize);
  return e.kind | (e.shift << 4) | (e.ctrl << 5) | (e.alt << 6) | (e.altGraph << 7) |
         (e.numLock << 8);
});
// Resolve when the animation frame at or after `due` (performance.now() milliseconds, less
// `early`) comes.
EM_ASYNC_JS(void, torvel_js_wait_frame, (double due, double early),
            { await Module.torvelHost.waitFrame(due, early); });
// Resolve after `ms` milliseconds (0: as soon as the browser has looked at its events).
EM_ASYNC_JS(void, torvel_js_sleep, (double ms), { await Module.torvelHost.sleep(ms); });
// Resolve when a key event arrives.
EM_ASYNC_JS(void, torvel_js_wait_event, (), { await Module.torvelHost.waitEvent(); });

namespace torvel::platform::web {
namespace {

// An unpaced run lets the browser look at its events and show the page this often.
constexpr auto kUnpacedYieldInterval = std::chrono::milliseconds(8);

double millisecondsOf(sdl::Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// A browser's timers sleep 4 ms at least once nested: above 250 steps a second a step's sleep
// oversleeps, and the steps it owes follow at once, up to this much behind. At the frame rate
// and below the steps keep to the animation frames, and a late one starts a fresh rhythm.
constexpr auto kTimerCatchUp = std::chrono::milliseconds(100);

}  // namespace

WebPlatform::WebPlatform(int speed)
    : pacer_(speed, speed > sdl::kFrameRate ? kTimerCatchUp : sdl::Clock::duration::zero()) {}

void WebPlatform::open(const PageSet& pages) {
  pages_ = &pages;
  torvel_js_open(pages.page[0].data(), pages.page[1].data(), &pages.visual);
  present(Clock::now());
}

void WebPlatform::refresh() {
  redrawPending_ = true;
  if (pages_ == nullptr) return;
  const auto now = Clock::now();
  if (throttle_.ready(now)) present(now);
}

std::optional<Key> WebPlatform::pollKey() {
  auto now = Clock::now();
  if (pacer_.paced()) {
    if (pacer_.waitAt(now) > Clock::duration::zero()) {
      if (pacer_.period() >= sdl::kFrameInterval - sdl::kFrameInterval / 20) {
        // At the frame rate or below, steps keep to the animation frames; a frame that comes
        // up to half a step early is the step's frame.
        torvel_js_wait_frame(
            millisecondsOf(pacer_.due()),
            std::chrono::duration<double, std::milli>(pacer_.period()).count() / 2);
      } else {
        torvel_js_sleep(std::chrono::duration<double, std::milli>(pacer_.due() - now).count());
      }
      now = Clock::now();
      lastYield_ = now;
    }
    pacer_.stepped(now);
  } else if (now - lastYield_ >= kUnpacedYieldInterval) {
    torvel_js_sleep(0);
    now = Clock::now();
    lastYield_ = now;
  }
  const bool everyStep =
      pacer_.paced() && pacer_.period() >= sdl::kFrameInterval - sdl::kFrameInterval / 20;
  if (pages_ != nullptr && (everyStep || throttle_.ready(now))) present(now);
  takeEvents();
  holdWhilePaused();
  if (queue_.empty()) {
    torvel_js_stepped(1);
    return std::nullopt;
  }
  torvel_js_stepped(0);
  return take();
}

Key WebPlatform::waitKey() {
  redrawPending_ = true;  // the caller has just drawn (an echo, a prompt, the block cursor)
  for (;;) {
    takeEvents();
    holdWhilePaused();
    if (!queue_.empty()) return take();
    if (redrawPending_ && pages_ != nullptr) present(Clock::now());
    torvel_js_wait_event();
  }
}

void WebPlatform::discardKeys() {
  takeEvents();  // keys typed but not yet taken go too
  holdWhilePaused();
  queue_.clear();
}

void WebPlatform::beep() {
  torvel_js_beep();
}

void WebPlatform::close() {
  if (closed_) return;
  closed_ = true;
  if (pages_ != nullptr) torvel_js_close();
  pages_ = nullptr;
}

Key WebPlatform::take() {
  const Key key = queue_.front();
  queue_.pop_front();
  torvel_js_taken(key.code, key.scan, 0);
  return key;
}

void WebPlatform::takeEvents() {
  std::array<char, 64> code{};
  std::array<char, 64> key{};
  for (;;) {
    const int packed = torvel_js_take_event(code.data(), static_cast<int>(code.size()), key.data(),
                                            static_cast<int>(key.size()));
    const int kind = packed & 15;
    if (kind == 0) return;
    if (kind == 3) {
      translator_.keyUp();
      continue;
    }
    DomKeyEvent event{code.data(), key.data()};
    event.shift = (packed & (1 << 4)) != 0;
    event.ctrl = (packed & (1 << 5)) != 0;
    event.alt = (packed & (1 << 6)) != 0;
    event.altGraph = (packed & (1 << 7)) != 0;
    event.numLock = (packed & (1 << 8)) != 0;
    const KeyPress press = domKeyPress(event);
    if (!handleKeyDown(translator_, press, kind == 2, *this)) continue;
    for (const Key typed : translator_.text(domKeyText(event.key))) queue_.push_back(typed);
  }
}

// Ctrl+Break: the program's stop request, and an item of the session's key script.
void WebPlatform::stopKey() {
  requestStop();
  breakPressed_ = true;
  torvel_js_taken(0, 0, 1);
}

void WebPlatform::toggleFullscreen() {
  torvel_js_fullscreen();
}

// Ctrl+F5: the page on view as a picture to save.
void WebPlatform::hotkey(Hotkey key) {
  if (key != Hotkey::screenshot || pages_ == nullptr) return;
  present(Clock::now());
  torvel_js_screenshot();
}

void WebPlatform::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  torvel_js_paused(paused ? 1 : 0);
}

// Pause holds the program, sleeping, until the key that ends it; what was drawn before is
// shown whole meanwhile.
void WebPlatform::holdWhilePaused() {
  if (!paused_) return;
  if (pages_ != nullptr) present(Clock::now());
  while (paused_) {
    torvel_js_wait_event();
    takeEvents();
  }
  lastYield_ = Clock::now();
}

void WebPlatform::present(Clock::time_point now) {
  torvel_js_present();
  throttle_.drawn(now);
  redrawPending_ = false;
}

}  // namespace torvel::platform::web
