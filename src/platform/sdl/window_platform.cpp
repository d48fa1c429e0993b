// SPDX-License-Identifier: MIT
#include "platform/sdl/window_platform.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sdl/beep.h"
#include "platform/signals.h"

namespace torvel::platform::sdl {
namespace {

// How long a wait for a key sleeps at most between looks at the session's end; the watcher
// thread normally wakes it at once.
constexpr int kWaitBackstopMs = 500;
// Unpaced steps look at the window's events this often at most.
constexpr auto kUnpacedPumpInterval = std::chrono::milliseconds(1);

// Whether two rectangles share a pixel.
bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::min<long long>(ms, kWaitBackstopMs));
}

// Names the window. Xlib converts the title through the C library's character type, which in
// the "C" locale a program starts in takes UTF-8 for Latin-1: the desktop would show the dash
// garbled, or the old title. For the call the character type is UTF-8, then what it was.
void setTitle(SDL_Window* window, const std::string& title) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  const bool switched = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  SDL_SetWindowTitle(window, title.c_str());
  if (switched) std::setlocale(LC_CTYPE, saved.c_str());
}

// How long after the window is shown a frame named by the window manager still places it again.
constexpr auto kFrameWait = std::chrono::seconds(2);

// The error stop's buttons.
constexpr int kQuitButton = 0;
constexpr int kStartAgainButton = 1;

// The longest line of the error stop's box, in characters.
constexpr std::size_t kStopLineLength = 60;

// `text` broken into lines of at most `width` characters at its spaces (a longer word stands
// on a line of its own).
std::string wrapped(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t lineStart = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    if (out.size() > lineStart) {
      if (out.size() - lineStart + 1 + word.size() > width) {
        out += '\n';
        lineStart = out.size();
      } else {
        out += ' ';
      }
    }
    out += word;
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
  }
  return out;
}

}  // namespace

std::unique_ptr<Platform> createSdlPlatform(const WindowOptions& options, std::string* error) {
  return WindowPlatform::create(options, error);
}

std::unique_ptr<WindowPlatform> WindowPlatform::create(const WindowOptions& options,
                                                       std::string* error) {
  std::unique_ptr<WindowPlatform> platform(new WindowPlatform(options));
  if (!platform->init(error)) return nullptr;
  return platform;
}

WindowPlatform::WindowPlatform(const WindowOptions& options)
    : options_(options), fullscreen_(options.fullscreen), pacer_(options.speed) {}

WindowPlatform::~WindowPlatform() {
  close();
}

bool WindowPlatform::init(std::string* error) {
  auto fail = [&](std::string message) {
    if (error != nullptr) *error = std::move(message);
    close();
    return false;
  };
  if (options_.scale < 0) return fail("torvel: the window scale must be at least 1");
  if (options_.speed < 0) return fail("torvel: the speed must be 0 or more");

  // The program handles the ending signals itself (SignalWatch).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // An ordinary desktop window: leave the compositor and the screen saver alone.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "TORVEL");
#ifdef __linux__
  // A desktop names itself in DISPLAY or WAYLAND_DISPLAY; without either, say so in one line
  // rather than let the window system's probes print their own complaints.
  auto named = [](const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0';
  };
  if (!named("SDL_VIDEODRIVER") && !named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
    return fail("torvel: no display available (set DISPLAY, or use --headless)");
  }
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return fail("torvel: no display available (set DISPLAY, or use --headless)");
  }
  sdlStarted_ = true;
  // Without a desktop SDL falls back to drivers that show nothing and read no keys; a window
  // nobody can see would wait for ever. They are used only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") &&
      (asked == nullptr || std::string(asked) != driver)) {
    return fail("torvel: no display available (set DISPLAY, or use --headless)");
  }

  // The frame is known only once the window is on the screen (and without a window manager
  // there is none): until then none is assumed, and once the window manager names one the
  // window is placed again by it.
  const Rect start = startingPlace(Borders{});
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("TORVEL", start.x, start.y, start.w, start.h, flags);
  if (window_ == nullptr) {
    return fail(std::string("torvel: cannot open a window (") + SDL_GetError() +
                "); use --headless to run without one");
  }
  // The picture is drawn on the CPU into the window's own pixels. On X11 they go straight to
  // the server (shared memory on a local display); left to itself SDL would route them
  // through an OpenGL texture, which without a graphics driver costs far more than the
  // drawing. Other window systems keep SDL's choice; the pixels are the same either way.
  if (driver != nullptr && std::string(driver) == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!adoptSurface(SDL_GetWindowSurface(window_))) {
    return fail(std::string("torvel: cannot draw in a window (") + SDL_GetError() +
                "); use --headless to run without one");
  }

  wakeEvent_ = SDL_RegisterEvents(1);
  signals_ = std::make_unique<SignalWatch>(wakeEvent_);
  return true;
}

Rect WindowPlatform::startingPlace(Borders borders) const {
  SDL_Rect usable{};
  const int display = window_ != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
    const Size size = windowSize(std::max(1, options_.scale), options_.aspect);
    return {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
            size.w, size.h};
  }
  const Rect area{usable.x, usable.y, usable.w, usable.h};
  const int scale =
      options_.scale > 0 ? options_.scale : fittingScale(area, borders, options_.aspect);
  return placement(area, windowSize(scale, options_.aspect), borders);
}

void WindowPlatform::placeByFrame() {
  if (!framePending_) return;
  if (fullscreen_ || Clock::now() >= frameDeadline_) {
    framePending_ = false;
    return;
  }
  Borders borders;
  if (SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom,
                               &borders.right) != 0) {
    framePending_ = false;  // the window system does not tell: the window stays where it is
    return;
  }
  if (borders == Borders{}) return;  // not yet named (or no window manager)
  framePending_ = false;
  const Rect place = startingPlace(borders);
  if (place.x == static_cast<int>(SDL_WINDOWPOS_CENTERED)) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w != place.w || h != place.h) SDL_SetWindowSize(window_, place.w, place.h);
  SDL_SetWindowPosition(window_, place.x, place.y);
}

void WindowPlatform::open(const PageSet& pages) {
  pages_ = &pages;
  SDL_ShowWindow(window_);
  framePending_ = true;
  frameDeadline_ = Clock::now() + kFrameWait;
  SDL_PumpEvents();
  placeByFrame();
  SDL_RaiseWindow(window_);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  SDL_StartTextInput();
  wholeRedraw_ = true;
  draw(Clock::now());
}

void WindowPlatform::refresh() {
  redrawPending_ = true;
  if (pages_ == nullptr) return;
  const auto now = Clock::now();
  if (!throttle_.ready(now)) return;  // a later step, wait or refresh shows it
  draw(now);
  pumpEvents();
}

std::optional<Key> WindowPlatform::pollKey() {
  checkEnd();
  auto now = Clock::now();
  if (pacer_.paced()) {
    if (pacer_.waitAt(now) > Clock::duration::zero()) {
      std::this_thread::sleep_until(pacer_.due());
      now = Clock::now();
    }
    pacer_.stepped(now);
  }
  // Up to the frame rate every paced step is shown; faster ones share the frames.
  const bool everyStep = pacer_.paced() && pacer_.period() >= kFrameInterval - kFrameInterval / 20;
  if (pages_ != nullptr && (everyStep || throttle_.ready(now))) draw(now);
  if (pacer_.paced() || now - lastPump_ >= kUnpacedPumpInterval) {
    pumpEvents();
    lastPump_ = now;
  }
  checkEnd();
  if (options_.hotkeys != nullptr && options_.hotkeys->recording() != recording_) updateTitle();
  if (queue_.empty()) return std::nullopt;
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

Key WindowPlatform::waitKey() {
  redrawPending_ = true;  // the caller has just drawn (an echo, a prompt, the block cursor)
  for (;;) {
    pumpEvents();
    checkEnd();
    const auto now = Clock::now();
    // The window system asking for the pixels again (the window has just come on the screen,
    // or was uncovered) is answered at once: it costs no drawing, only sending.
    if (pages_ != nullptr &&
        ((redrawPending_ && (resend_ || throttle_.ready(now))) || noticeDue(now))) {
      draw(now);
    }
    if (!queue_.empty()) {
      const Key key = queue_.front();
      queue_.pop_front();
      return key;
    }
    // Sleep until a key or a window event arrives, or until a held-back redraw is due.
    const bool drawDue = redrawPending_ && pages_ != nullptr;
    const int timeout =
        noticeTimeout(now, drawDue ? millisecondsUntil(throttle_.next(), now) : kWaitBackstopMs);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout) != 0) handle(event);
  }
}

void WindowPlatform::discardKeys() {
  pumpEvents();  // keys typed but not yet taken from the window go too
  queue_.clear();
}

void WindowPlatform::beep() {
  if (options_.mute) return;
  openAudio();
  if (audio_ == 0) return;  // no sound device: the bell is silent
  // A new bell starts the tone afresh instead of queueing behind the one still sounding.
  SDL_ClearQueuedAudio(audio_);
  if (SDL_QueueAudio(audio_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(tone_[0]))) ==
      0) {
    SDL_PauseAudioDevice(audio_, 0);
    audioPlaying_ = true;
  }
}

StopChoice WindowPlatform::showStop(std::string_view errorLine, std::string_view explanation) {
  if (window_ == nullptr || pages_ == nullptr || endPending()) return StopChoice::quit;
  if (redrawPending_) draw(Clock::now());
  paused_ = false;
  notices_.setPaused(false);
  // The box does not wrap its text itself: lines of a readable length keep it small.
  const std::string text =
      std::string(errorLine) + "\n\n" + wrapped(explanation, kStopLineLength) + "\n\n" +
      wrapped("Start again begins anew with every value given before the one that stopped it.",
              kStopLineLength);
  // Starting again keeps the values that worked; it is the default.
  std::array<SDL_MessageBoxButtonData, 2> buttons{};
  buttons[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  buttons[0].buttonid = kStartAgainButton;
  buttons[0].text = "Start again";
  buttons[1].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  buttons[1].buttonid = kQuitButton;
  buttons[1].text = "Quit";
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_ERROR;
  box.window = window_;  // over the window, tied to it
  box.title = "TORVEL stopped";
  box.message = text.c_str();
  box.numbuttons = static_cast<int>(buttons.size());
  box.buttons = buttons.data();
  int pressed = kQuitButton;
  // Without a way to show it the line on standard error still tells what happened.
  if (signals_) signals_->endChildrenOnSignal(true);
  const bool shown = SDL_ShowMessageBox(&box, &pressed) == 0;
  if (signals_) signals_->endChildrenOnSignal(false);
  if (!shown || endPending()) return StopChoice::quit;
  return pressed == kStartAgainButton ? StopChoice::startAgain : StopChoice::quit;
}

void WindowPlatform::close() {
  if (closed_) return;
  closed_ = true;
  if (signals_) signals_->stop();  // before SDL_Quit: the watcher thread pushes SDL events
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  if (sdlStarted_) SDL_StopTextInput();
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  surface_ = nullptr;  // the window's own, gone with it
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
  pages_ = nullptr;
}

Frame WindowPlatform::captureFrame() {
  Frame frame;
  const auto now = Clock::now();
  const bool shown = present(now);
  throttle_.drawn(now);
  redrawPending_ = false;
  noticeDirty_ = false;
  noticeNext_ = notices_.nextChange(now);
  if (!shown) return frame;
  SDL_Surface* canvas = staging_ != nullptr ? staging_ : surface_;
  frame.size = {canvas->w, canvas->h};
  frame.pixels.resize(static_cast<std::size_t>(frame.size.w) *
                      static_cast<std::size_t>(frame.size.h));
  if (SDL_ConvertPixels(canvas->w, canvas->h, canvas->format->format, canvas->pixels, canvas->pitch,
                        SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(), frame.size.w * 4) != 0) {
    frame = {};
  }
  return frame;
}

void WindowPlatform::pumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
  placeByFrame();
  settleAudio();
  if (paused_) holdWhilePaused();
}

void WindowPlatform::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          resend_ = true;
          redrawPending_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          wholeRedraw_ = true;
          redrawPending_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      handleKeyDown(translator_, sdlKeyPress(key.sym, key.scancode, key.mod), event.key.repeat != 0,
                    *this);
      break;
    }
    case SDL_KEYUP:
      translator_.keyUp();
      break;
    case SDL_TEXTINPUT:
      if (paused_) {
        setPaused(false);  // a character typed without a key press of its own, as by an input
        break;             // method, ends the pause too and is used up
      }
      for (const Key key : translator_.text(event.text.text)) queueKey(key);
      break;
    default:
      break;  // the signal watcher's wake-up needs nothing: checkEnd sees the signal
  }
}

void WindowPlatform::setPaused(bool paused) {
  paused_ = paused;
  notices_.setPaused(paused);
  noticeDirty_ = true;
  updateTitle();
}

void WindowPlatform::hotkey(Hotkey key) {
  if (options_.hotkeys == nullptr || pages_ == nullptr) return;
  const HotkeyOutcome outcome = options_.hotkeys->hotkey(key, pages_->shown());
  // Files are named as people know their folders: from the current folder, home as "~".
  const char* home = std::getenv("HOME");
  std::error_code error;
  const std::string current = std::filesystem::current_path(error).string();
  showNotice(hotkeyNotice(outcome, home != nullptr ? home : "", error ? "" : current));
  updateTitle();
}

void WindowPlatform::showNotice(std::string text) {
  if (text.empty()) return;
  notices_.show(std::move(text), Clock::now());
  noticeDirty_ = true;
}

bool WindowPlatform::noticeDue(Clock::time_point now) const {
  return noticeDirty_ || (noticeNext_ && now >= *noticeNext_);
}

int WindowPlatform::noticeTimeout(Clock::time_point now, int timeout) const {
  if (pages_ == nullptr) return timeout;
  if (noticeDirty_) return 0;
  return noticeNext_ ? std::min(timeout, millisecondsUntil(*noticeNext_, now)) : timeout;
}

void WindowPlatform::holdWhilePaused() {
  // What was drawn before the pause is shown whole while the program is held.
  // The notice "Paused" is drawn at once.
  if ((redrawPending_ || noticeDue(Clock::now())) && pages_ != nullptr) draw(Clock::now());
  while (paused_ && !endPending()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, noticeTimeout(Clock::now(), kWaitBackstopMs)) != 0) {
      handle(event);
    }
    settleAudio();
    const auto now = Clock::now();
    if (pages_ != nullptr &&
        ((redrawPending_ && (resend_ || throttle_.ready(now))) || noticeDue(now))) {
      draw(now);
    }
    if (options_.hotkeys != nullptr && options_.hotkeys->recording() != recording_) updateTitle();
  }
  // A session that ends while paused ends at the next look at the keyboard.
}

void WindowPlatform::updateTitle() {
  recording_ = options_.hotkeys != nullptr && options_.hotkeys->recording();
  std::string title = "TORVEL";
  if (paused_ || recording_) title += " \u2013 ";
  if (paused_) title += "paused";
  if (paused_ && recording_) title += ", ";
  if (recording_) title += "recording";
  if (window_ != nullptr) setTitle(window_, title);
}

void WindowPlatform::toggleFullscreen() {
  const bool want = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = want;
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  redrawPending_ = true;
}

bool WindowPlatform::endPending() const {
  return closeRequested_ || (signals_ && signals_->received() != 0);
}

void WindowPlatform::checkEnd() const {
  if (signals_) {
    if (const int sig = takeEndingSignal(); sig != 0) throw SessionEnd{128 + sig};
  }
  if (closeRequested_) throw SessionEnd{0};
}

// Takes the window's pixels as they now are: the picture's place and the colours in their
// format. False when there are none.
bool WindowPlatform::adoptSurface(SDL_Surface* surface) {
  if (surface == nullptr) return false;
  surface_ = surface;
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  const Uint32 format = surface->format->format;
  const bool direct = SDL_BYTESPERPIXEL(format) == 4 &&
                      SDL_PIXELTYPE(format) == SDL_PIXELTYPE_PACKED32 &&
                      SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888;
  if (!direct) {
    staging_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (staging_ == nullptr) return false;
  }
  const SDL_PixelFormat* pixels = (staging_ != nullptr ? staging_ : surface_)->format;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    palette_[i] = SDL_MapRGB(pixels, kPalette[i].r, kPalette[i].g, kPalette[i].b);
  }
  noticeColours_.box = SDL_MapRGB(pixels, kNoticeBox.r, kNoticeBox.g, kNoticeBox.b);
  noticeColours_.border = SDL_MapRGB(pixels, kNoticeBorder.r, kNoticeBorder.g, kNoticeBorder.b);
  noticeColours_.text = SDL_MapRGB(pixels, kNoticeText.r, kNoticeText.g, kNoticeText.b);
  scaler_ = PageScaler({surface->w, surface->h}, options_.aspect);
  noticeArea_ = {};
  noticesShown_.clear();
  wholeRedraw_ = true;
  return true;
}

bool WindowPlatform::present(Clock::time_point now) {
  if (window_ == nullptr) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (surface == nullptr) return false;
  if (wholeRedraw_ || surface != surface_ || !(scaler_.output() == Size{surface->w, surface->h})) {
    if (!adoptSurface(surface)) return false;
  }
  SDL_Surface* canvas = staging_ != nullptr ? staging_ : surface_;
  if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0) return false;
  auto* pixels = static_cast<std::uint32_t*>(canvas->pixels);
  const auto pitch = static_cast<std::size_t>(canvas->pitch) / 4;
  const Page* page = pages_ != nullptr ? &pages_->shown() : nullptr;
  const SDL_Rect whole{0, 0, canvas->w, canvas->h};
  updates_.clear();
  const bool redrawnWhole = wholeRedraw_;
  bool underNotice = false;  // the page changed under the notice drawn last
  if (wholeRedraw_) {
    for (int y = 0; y < canvas->h; ++y) {
      std::fill_n(pixels + static_cast<std::size_t>(y) * pitch, canvas->w, palette_[0]);
    }
    if (page != nullptr) {
      scaler_.render(*page, palette_, scaler_.picture(), pixels, pitch);
      shownPage_ = *page;
      wholeRedraw_ = false;
    }
    updates_.push_back(whole);
  } else if (page != nullptr) {
    for (const Rect& area : changedAreas(*page, shownPage_)) {
      for (int y = area.y; y < area.y + area.h; ++y) {
        const auto from = page->row(y).subspan(static_cast<std::size_t>(area.x),
                                               static_cast<std::size_t>(area.w));
        std::copy(from.begin(), from.end(),
                  shownPage_.row(y).begin() + static_cast<std::ptrdiff_t>(area.x));
      }
      const Rect out = scaler_.affected(area);
      if (out.w == 0 || out.h == 0) continue;
      scaler_.render(*page, palette_, out, pixels, pitch);
      updates_.push_back({out.x, out.y, out.w, out.h});
      underNotice = underNotice || overlap(out, noticeArea_);
    }
  }
  // The notices over the picture: drawn again where the page under them changed, or where
  // they themselves did (a pause, a new message, a step of the fade).
  if (page != nullptr) {
    std::vector<NoticeLook> looks;
    if (options_.font != nullptr) looks = notices_.at(now);
    if (redrawnWhole || underNotice || looks != noticesShown_) {
      const auto boxes = layoutNotices(looks, {canvas->w, canvas->h});
      const Rect area = noticeArea(boxes);
      if (!redrawnWhole) {
        restore(noticeArea_, *page, pixels, pitch);
        if (noticeArea_.w > 0)
          updates_.push_back({noticeArea_.x, noticeArea_.y, noticeArea_.w, noticeArea_.h});
      }
      drawNotices(boxes, options_.font, noticeColours_, pixels, pitch);
      if (!redrawnWhole && area.w > 0) updates_.push_back({area.x, area.y, area.w, area.h});
      noticeArea_ = area;
      noticesShown_ = std::move(looks);
    }
  }
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  if (resend_) updates_.assign(1, whole);
  resend_ = false;
  if (updates_.empty()) return true;
  if (staging_ != nullptr) {
    for (SDL_Rect r : updates_) {
      SDL_Rect to = r;
      SDL_BlitSurface(staging_, &r, surface_, &to);
    }
  }
  SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size()));
  return true;
}

void WindowPlatform::draw(Clock::time_point now) {
  present(now);
  throttle_.drawn(now);
  redrawPending_ = false;
  noticeDirty_ = false;
  noticeNext_ = notices_.nextChange(now);
}

void WindowPlatform::restore(const Rect& area, const Page& page, std::uint32_t* pixels,
                             std::size_t pitch) {
  if (area.w <= 0 || area.h <= 0) return;
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::fill_n(pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(area.x),
                area.w, palette_[0]);
  }
  scaler_.render(page, palette_, area, pixels, pitch);
}

void WindowPlatform::openAudio() {
  if (audioTried_) return;
  audioTried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (audio_ == 0) return;
  tone_ = beepSamples(have.freq, have.channels);
}

// Pauses the sound device once the tone has played out, so that it does not run on silence.
void WindowPlatform::settleAudio() {
  if (!audioPlaying_ || SDL_GetQueuedAudioSize(audio_) != 0) return;
  SDL_PauseAudioDevice(audio_, 1);
  audioPlaying_ = false;
}

}  // namespace torvel::platform::sdl
