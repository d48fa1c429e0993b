#include "platform/sdl/window_platform.h"

#include <algorithm>
#include <array>
#include <thread>

#include "platform/sdl/beep.h"

namespace torvel::platform::sdl {
namespace {

// How long a wait for a key sleeps at most between looks at the session's end; the watcher
// thread normally wakes it at once.
constexpr int kWaitBackstopMs = 500;
// Unpaced steps look at the window's events this often at most.
constexpr auto kUnpacedPumpInterval = std::chrono::milliseconds(1);

constexpr std::array<std::uint32_t, 16> argbPalette() {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb c = kPalette[i];
    argb[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  return argb;
}
constexpr std::array<std::uint32_t, 16> kArgbPalette = argbPalette();

int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::min<long long>(ms, kWaitBackstopMs));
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
  if (options_.scale < 1) return fail("torvel: the window scale must be at least 1");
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

  const Size size = windowSize(options_.scale, options_.aspect);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("TORVEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                             size.h, flags);
  if (window_ == nullptr) {
    return fail(std::string("torvel: cannot open a window (") + SDL_GetError() +
                "); use --headless to run without one");
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    return fail(std::string("torvel: cannot draw in a window (") + SDL_GetError() +
                "); use --headless to run without one");
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  if (!ensureTextures()) {
    return fail(std::string("torvel: cannot draw in a window (") + SDL_GetError() +
                "); use --headless to run without one");
  }

  wakeEvent_ = SDL_RegisterEvents(1);
  signals_ = std::make_unique<SignalWatch>(wakeEvent_);
  return true;
}

void WindowPlatform::open(const PageSet& pages) {
  pages_ = &pages;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  SDL_StartTextInput();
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
    if (redrawPending_ && pages_ != nullptr && throttle_.ready(now)) draw(now);
    if (!queue_.empty()) {
      const Key key = queue_.front();
      queue_.pop_front();
      return key;
    }
    // Sleep until a key or a window event arrives, or until a held-back redraw is due.
    const bool drawDue = redrawPending_ && pages_ != nullptr;
    const int timeout = drawDue ? millisecondsUntil(throttle_.next(), now) : kWaitBackstopMs;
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

void WindowPlatform::close() {
  if (closed_) return;
  closed_ = true;
  if (signals_) signals_->stop();  // before SDL_Quit: the watcher thread pushes SDL events
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  if (sdlStarted_) SDL_StopTextInput();
  dropTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
  pages_ = nullptr;
}

Frame WindowPlatform::captureFrame() {
  Frame frame;
  if (!compose()) return frame;
  SDL_GetRendererOutputSize(renderer_, &frame.size.w, &frame.size.h);
  frame.pixels.resize(static_cast<std::size_t>(frame.size.w) *
                      static_cast<std::size_t>(frame.size.h));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(),
                           frame.size.w * 4) != 0) {
    frame = {};
  }
  SDL_RenderPresent(renderer_);
  throttle_.drawn(Clock::now());
  redrawPending_ = false;
  return frame;
}

void WindowPlatform::pumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
  settleAudio();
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          redrawPending_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const KeyPress press{event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod};
      const KeyAction action = translator_.keyDown(press, event.key.repeat != 0);
      switch (action.kind) {
        case KeyAction::Kind::key:
          push(action.key);
          break;
        case KeyAction::Kind::stop:
          requestStop();
          break;
        case KeyAction::Kind::toggleFullscreen:
          toggleFullscreen();
          break;
        case KeyAction::Kind::none:
          break;
      }
      break;
    }
    case SDL_KEYUP:
      translator_.keyUp();
      break;
    case SDL_TEXTINPUT:
      for (const Key key : translator_.text(event.text.text)) push(key);
      break;
    case SDL_RENDER_DEVICE_RESET:  // the textures are gone with the device
      dropTextures();
      redrawPending_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redrawPending_ = true;
      break;
    default:
      break;  // the signal watcher's wake-up needs nothing: checkEnd sees the signal
  }
}

void WindowPlatform::toggleFullscreen() {
  const bool want = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = want;
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  redrawPending_ = true;
}

void WindowPlatform::checkEnd() const {
  if (signals_) {
    if (const int sig = signals_->received(); sig != 0) throw SessionEnd{128 + sig};
  }
  if (closeRequested_) throw SessionEnd{0};
}

bool WindowPlatform::ensureTextures() {
  if (pageTexture_ != nullptr) return true;
  pageTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   kPageWidth, kPageHeight);
  return pageTexture_ != nullptr;
}

void WindowPlatform::dropTextures() {
  if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
  scaledTexture_ = nullptr;
  scaledSize_ = {};
  if (pageTexture_ != nullptr) SDL_DestroyTexture(pageTexture_);
  pageTexture_ = nullptr;
}

void WindowPlatform::uploadPage() {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(pageTexture_, nullptr, &pixels, &pitch) != 0) return;
  const Page& page = pages_->shown();
  for (int y = 0; y < kPageHeight; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * pitch);
    const auto row = page.row(y);
    for (int x = 0; x < kPageWidth; ++x)
      out[x] = kArgbPalette[row[static_cast<std::size_t>(x)] & 15u];
  }
  SDL_UnlockTexture(pageTexture_);
}

// Renders the visual page into the letterboxed rectangle of the output; false when there is
// nothing to draw with.
bool WindowPlatform::compose() {
  if (renderer_ == nullptr || !ensureTextures()) return false;
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (pages_ == nullptr) return true;
  uploadPage();

  Size output;
  SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
  const Rect dest = letterbox(output, options_.aspect);
  if (dest.w == 0 || dest.h == 0) return true;
  const SDL_Rect to{dest.x, dest.y, dest.w, dest.h};

  const Size factor{prescaleFactor(dest.w, kPageWidth, maxTexture_),
                    prescaleFactor(dest.h, kPageHeight, maxTexture_)};
  SDL_Texture* source = pageTexture_;
  if (targets_ && (factor.w > 1 || factor.h > 1)) {
    const Size scaled{kPageWidth * factor.w, kPageHeight * factor.h};
    if (scaledTexture_ != nullptr && !(scaledSize_ == scaled)) {
      SDL_DestroyTexture(scaledTexture_);
      scaledTexture_ = nullptr;
    }
    if (scaledTexture_ == nullptr) {
      scaledTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, scaled.w, scaled.h);
      scaledSize_ = scaledTexture_ != nullptr ? scaled : Size{};
    }
    if (scaledTexture_ != nullptr && SDL_SetRenderTarget(renderer_, scaledTexture_) == 0) {
      SDL_SetTextureScaleMode(pageTexture_, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, pageTexture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = scaledTexture_;
    }
  }
  SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
  SDL_RenderCopy(renderer_, source, nullptr, &to);
  return true;
}

void WindowPlatform::draw(Clock::time_point now) {
  if (compose()) SDL_RenderPresent(renderer_);
  throttle_.drawn(now);
  redrawPending_ = false;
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
