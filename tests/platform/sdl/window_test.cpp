// SPDX-License-Identifier: MIT
// The window itself; these need a display (run them under xvfb-run) and skip without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/sdl/notice.h"
#include "platform/sdl/scaler.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window_platform.h"
#include "screen/font.h"

namespace torvel::platform::sdl {
namespace {

std::uint32_t argb(std::uint8_t colour) {
  const Rgb c = kPalette[colour];
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

int sessionEndOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const SessionEnd& end) {
    return end.status;
  }
  return -1;
}

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    // Every page pixel differs from its neighbours, on both pages differently.
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        pages_.page[0].row(y)[static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>((x + 3 * y) % 16);
        pages_.page[1].row(y)[static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>((7 * x + y / 2) % 16);
      }
    }
  }

  std::unique_ptr<WindowPlatform> make(WindowOptions options) {
    options.mute = true;
    std::string error;
    auto platform = WindowPlatform::create(options, &error);
    EXPECT_NE(platform, nullptr) << error;
    return platform;
  }

  // The window system's first events (shown, exposed, sized) ask for whole redraws; they may
  // come late on a slow run, so a test of what is redrawn takes them first.
  static void takeFirstEvents(WindowPlatform& w) {
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(w.pollKey(), std::nullopt);
      SDL_Delay(10);
    }
  }

  // A window that shows the notices of these keys' outcomes, open on the pages, its first
  // events taken; none when it could not be made.
  std::unique_ptr<WindowPlatform> openWithNotices(WindowOptions o, HotkeyHandler& handler) {
    o.hotkeys = &handler;
    o.font = &screen::glyph;
    auto w = make(o);
    if (w == nullptr) return w;
    w->open(pages_);
    takeFirstEvents(*w);
    return w;
  }

  static WindowOptions pixelForPixel() {
    WindowOptions o;
    o.scale = 1;
    o.aspect = WindowOptions::Aspect::square;
    o.speed = 0;
    return o;
  }

  static void push(const SDL_Event& event) {
    SDL_Event copy = event;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
  }
  static SDL_Event keyEvent(SDL_Keycode sym, Uint16 mod, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
  }
  static void pushKeyDown(SDL_Keycode sym, Uint16 mod) { push(keyEvent(sym, mod, true)); }
  static void pushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    pushKeyDown(sym, mod);
    push(keyEvent(sym, mod, false));
  }
  static void pushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    push(e);
  }

  void expectShows(const Frame& frame, const Page& page) {
    ASSERT_EQ(frame.size, (Size{kPageWidth, kPageHeight}));
    int wrong = 0;
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        if (frame.at(x, y) != argb(page.at(x, y)) && ++wrong <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  PageSet pages_;
};

TEST_F(SdlWindow, ShowsThePagePixelForPixelAtScaleOneSquare) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  int width = 0, height = 0;
  SDL_GetWindowSize(w->window(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 350);
  expectShows(w->captureFrame(), pages_.page[0]);
  w->close();
}

TEST_F(SdlWindow, SwitchesToTheOtherPageAtTheNextStep) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  pages_.visual = 1;
  w->refresh();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  expectShows(w->captureFrame(), pages_.page[1]);
}

TEST_F(SdlWindow, TitlesTheWindowTorvel) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w->window()), "TORVEL");
}

TEST_F(SdlWindow, FourThreeStretchesTheRowsOverTheWholeWindow) {
  // Bands of 50 rows, colours 1 to 7.
  for (int y = 0; y < kPageHeight; ++y) {
    for (auto& p : pages_.page[0].row(y)) p = static_cast<std::uint8_t>(1 + y / 50);
  }
  WindowOptions o;
  o.scale = 1;
  o.speed = 0;
  auto w = make(o);
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  const Frame frame = w->captureFrame();
  ASSERT_EQ(frame.size, (Size{640, 480}));
  for (int band = 0; band < 7; ++band) {
    const int middle = (band * 50 + 25) * 480 / 350;
    EXPECT_EQ(frame.at(320, middle), argb(static_cast<std::uint8_t>(1 + band))) << band;
  }
  EXPECT_EQ(frame.at(0, 0), argb(1));  // no border: the page fills the window
  EXPECT_EQ(frame.at(639, 479), argb(7));
}

TEST_F(SdlWindow, LetterboxesAResizedWindow) {
  for (int y = 0; y < kPageHeight; ++y) {
    for (auto& p : pages_.page[0].row(y)) p = 14;
  }
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  SDL_SetWindowSize(w->window(), 1000, 1000);
  Frame frame;
  for (int i = 0; i < 200 && !(frame.size == Size{1000, 1000}); ++i) {
    w->takeEvents();
    frame = w->captureFrame();
    if (!(frame.size == Size{1000, 1000})) SDL_Delay(10);
  }
  ASSERT_EQ(frame.size, (Size{1000, 1000}));
  // The page fills rows 226 to 772; black above and below.
  EXPECT_EQ(frame.at(500, 100), argb(0));
  EXPECT_EQ(frame.at(500, 225), argb(0));
  EXPECT_EQ(frame.at(500, 230), argb(14));
  EXPECT_EQ(frame.at(0, 500), argb(14));
  EXPECT_EQ(frame.at(999, 768), argb(14));
  EXPECT_EQ(frame.at(500, 900), argb(0));
}

TEST_F(SdlWindow, QueuesTheKeysOfTheWindowInOrder) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  pushKey(SDLK_UP);
  pushKeyDown(SDLK_e, KMOD_NONE);
  pushText("é");
  pushKeyDown(SDLK_x, KMOD_LALT);
  pushText("x");  // dropped: Alt+X is its scan code alone
  pushKey(SDLK_ESCAPE);
  pushKey(SDLK_c, KMOD_LCTRL);
  EXPECT_EQ(w->pollKey(), (Key{0, 72}));
  EXPECT_EQ(w->pollKey(), (Key{130, 0}));
  EXPECT_EQ(w->pollKey(), (Key{0, 45}));
  EXPECT_EQ(w->pollKey(), (Key{27, 0}));
  EXPECT_EQ(w->pollKey(), (Key{3, 0}));
  EXPECT_EQ(w->pollKey(), std::nullopt);
}

TEST_F(SdlWindow, WaitKeyReturnsAKeyTypedWhileItWaits) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pushText("7");
  });
  EXPECT_EQ(w->waitKey(), (Key{'7', 0}));
  typist.join();
}

TEST_F(SdlWindow, CtrlBreakRequestsTheStopAndIsNotQueued) {
  std::atomic<bool> stop{false};
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->setStopFlag(&stop);
  w->open(pages_);
  pushKey(SDLK_PAUSE, KMOD_LCTRL);
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_TRUE(stop.load());
}

TEST_F(SdlWindow, DiscardKeysDropsKeysNotYetTaken) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  pushText("a");
  w->takeEvents();
  pushText("b");  // still in the window's event queue
  w->discardKeys();
  EXPECT_EQ(w->pollKey(), std::nullopt);
}

TEST_F(SdlWindow, TheCloseButtonEndsTheSessionWithStatusZero) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(w->window());
  push(e);
  EXPECT_EQ(sessionEndOf([&] { w->pollKey(); }), 0);
  EXPECT_EQ(sessionEndOf([&] { w->waitKey(); }), 0);  // and every later look
}

TEST_F(SdlWindow, QuitEndsAWaitWithStatusZero) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  SDL_Event e{};
  e.type = SDL_QUIT;
  push(e);
  EXPECT_EQ(sessionEndOf([&] { w->waitKey(); }), 0);
}

TEST_F(SdlWindow, SigintEndsTheSessionWithStatus130) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  std::raise(SIGINT);
  EXPECT_EQ(sessionEndOf([&] { w->pollKey(); }), 130);
}

TEST_F(SdlWindow, SigtermWakesAWaitForAKeyWithStatus143) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGTERM);
  });
  EXPECT_EQ(sessionEndOf([&] { w->waitKey(); }), 143);
  sender.join();
}

TEST_F(SdlWindow, TheSignalHandlersStayThroughTheEnding) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  struct sigaction during {};
  sigaction(SIGINT, nullptr, &during);
  EXPECT_NE(during.sa_handler, SIG_DFL);
  w->close();
  // After the window is gone the program still finishes its files: a signal then is only
  // noted, never the end of the process.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, during.sa_handler) << signal;
  }
}

TEST_F(SdlWindow, OpensAgainAfterClosing) {
  for (int i = 0; i < 2; ++i) {
    auto w = make(pixelForPixel());
    ASSERT_NE(w, nullptr);
    w->open(pages_);
    expectShows(w->captureFrame(), pages_.page[0]);
    w->close();
    EXPECT_EQ(SDL_WasInit(0), 0u);
  }
}

TEST_F(SdlWindow, TheBellWithoutASoundDeviceIsSilentNotAnError) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  WindowOptions o = pixelForPixel();
  std::string error;
  auto w = WindowPlatform::create(o, &error);  // not muted
  ASSERT_NE(w, nullptr) << error;
  w->open(pages_);
  w->beep();
  w->beep();
  EXPECT_EQ(w->pollKey(), std::nullopt);
}

TEST_F(SdlWindow, TheBellPlaysOnADeviceWhileTheProgramGoesOn) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  WindowOptions o = pixelForPixel();
  std::string error;
  auto w = WindowPlatform::create(o, &error);
  ASSERT_NE(w, nullptr) << error;
  w->open(pages_);
  w->beep();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), static_cast<Uint32>(SDL_INIT_AUDIO));
}

TEST_F(SdlWindow, AltEnterTogglesFullScreen) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  pushKey(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(w->pollKey(), std::nullopt);  // not a key
  EXPECT_TRUE(w->fullscreen());
  EXPECT_NE(SDL_GetWindowFlags(w->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  pushKey(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_FALSE(w->fullscreen());
}

TEST_F(SdlWindow, RedrawsOnlyTheChangedAreasAndShowsWhatAWholeRedrawShows) {
  WindowOptions o;  // the default window: 1280 x 960 at 4:3
  o.speed = 0;
  auto w = make(o);
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  takeFirstEvents(*w);
  Frame frame = w->captureFrame();
  ASSERT_EQ(frame.size, (Size{1280, 960}));
  // The picture as a whole redraw of the page makes it, in the frame's pixel format.
  const PageScaler scaler({1280, 960}, Aspect::fourThree);
  Palette32 palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = argb(static_cast<std::uint8_t>(i));
  auto whole = [&](const Page& page) {
    std::vector<std::uint32_t> pixels(std::size_t{1280} * 960);
    scaler.render(page, palette, scaler.picture(), pixels.data(), 1280);
    return pixels;
  };
  EXPECT_TRUE(frame.pixels == whole(pages_.page[0]));
  ASSERT_TRUE(w->captureFrame().size == frame.size);
  ASSERT_TRUE(w->lastUpdate().empty());

  // Two small blots: two small rectangles go to the window.
  for (int y = 100; y < 110; ++y) {
    for (int x = 200; x < 215; ++x) pages_.page[0].row(y)[static_cast<std::size_t>(x)] = 15;
  }
  pages_.page[0].row(349)[639] = 12;
  // The refresh draws them at once, or leaves them to the next frame when one was just drawn.
  w->refresh();
  std::vector<SDL_Rect> sent = w->lastUpdate();
  frame = w->captureFrame();
  if (!w->lastUpdate().empty()) sent = w->lastUpdate();
  ASSERT_EQ(sent.size(), 2u);
  long area = 0;
  for (const SDL_Rect& r : sent) area += long{r.w} * r.h;
  EXPECT_LT(area, 40 * 40 + 4 * 4);
  EXPECT_TRUE(frame.pixels == whole(pages_.page[0]));

  // Nothing changed: nothing is sent.
  frame = w->captureFrame();
  EXPECT_TRUE(w->lastUpdate().empty());

  // The other page, nearly all different.
  pages_.visual = 1;
  EXPECT_EQ(w->pollKey(), std::nullopt);
  frame = w->captureFrame();
  EXPECT_TRUE(frame.pixels == whole(pages_.page[1]));
}

// A small handler of the picture keys, as the program's would be.
class RecordingHotkeys final : public HotkeyHandler {
 public:
  HotkeyOutcome hotkey(Hotkey key, const Page& shown) override {
    pressed.push_back(key);
    pages.push_back(shown);
    if (key == Hotkey::toggleRecording) on = !on;
    return outcome;
  }
  bool recording() const override { return on; }
  std::vector<Hotkey> pressed;
  std::vector<Page> pages;
  bool on = false;
  HotkeyOutcome outcome;  // what every key gives
};

TEST_F(SdlWindow, PictureKeysGoToTheHandlerWithThePageOnViewAndNeverToTheProgram) {
  RecordingHotkeys handler;
  WindowOptions o = pixelForPixel();
  o.hotkeys = &handler;
  auto w = make(o);
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  pages_.visual = 1;
  pushKey(SDLK_F5, KMOD_LCTRL);
  w->takeEvents();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  ASSERT_EQ(handler.pressed, std::vector<Hotkey>{Hotkey::screenshot});
  EXPECT_TRUE(handler.pages.at(0) == pages_.page[1]);
  EXPECT_STREQ(SDL_GetWindowTitle(w->window()), "TORVEL");

  pushKey(SDLK_F5, KMOD_LCTRL | KMOD_LALT);  // starts a recording
  w->takeEvents();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_STREQ(SDL_GetWindowTitle(w->window()), "TORVEL \u2013 recording");
  pushKey(SDLK_F6, KMOD_LCTRL);  // and stops it
  w->takeEvents();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_STREQ(SDL_GetWindowTitle(w->window()), "TORVEL");
  EXPECT_EQ(handler.pressed, (std::vector<Hotkey>{Hotkey::screenshot, Hotkey::toggleRecording,
                                                  Hotkey::toggleRecording}));

  // A recording that the handler ends by itself leaves the title at the next step.
  handler.on = true;
  w->takeEvents();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_STREQ(SDL_GetWindowTitle(w->window()), "TORVEL \u2013 recording");
  handler.on = false;
  w->takeEvents();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_STREQ(SDL_GetWindowTitle(w->window()), "TORVEL");
  EXPECT_EQ(w->queuedKeys(), 0u);
}

TEST_F(SdlWindow, PictureKeysWithoutAHandlerDoNothing) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  pushKey(SDLK_F5, KMOD_LCTRL);
  pushKey(SDLK_F6, KMOD_LCTRL);
  pushKey(SDLK_F5, KMOD_LCTRL | KMOD_LALT);
  pushKey(SDLK_F5);  // F5 alone is the program's
  EXPECT_EQ(w->pollKey(), (Key{0, 63}));
  EXPECT_EQ(w->pollKey(), std::nullopt);
}

// The window tells what a picture key saved in a notice over its picture, in the window and in
// full screen alike: the frame is the page enlarged as ever with the notice drawn over it at
// the top right, only the notice's area is sent to the window while it fades, and once it has
// faded the window shows the page alone and sends nothing more.
struct NoticeCase {
  const char* name;
  WindowOptions options;
};

TEST_F(SdlWindow, TellsWhatAPictureKeySavedOverThePictureUntilItFades) {
  ScopedEnv home("HOME", "/home/ada");
  RecordingHotkeys handler;
  handler.outcome = {HotkeyOutcome::What::saved, "/home/ada/Pictures/torvel-20261225-101500.png",
                     ""};
  WindowOptions fourThree;  // the largest that fits the screen
  fourThree.speed = 0;
  WindowOptions full = fourThree;
  full.fullscreen = true;
  const NoticeCase cases[] = {
      {"pixel for pixel", pixelForPixel()}, {"4:3", fourThree}, {"full screen", full}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = openWithNotices(c.options, handler);
    ASSERT_NE(w, nullptr);
    const Size size = w->captureFrame().size;
    ASSERT_GT(size.w, 0);
    // The frame as the page and the notice make it, in the frame's pixel format.
    const PageScaler scaler(size, c.options.aspect);
    Palette32 palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
      palette[i] = argb(static_cast<std::uint8_t>(i));
    }
    auto opaque = [](Rgb rgb) {
      return 0xFF000000u | (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
    };
    const NoticeColours colours{opaque(kNoticeBox), opaque(kNoticeBorder), opaque(kNoticeText)};
    auto expected = [&](const std::vector<NoticeLook>& looks) {
      std::vector<std::uint32_t> pixels(
          static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h), argb(0));
      scaler.render(pages_.shown(), palette, scaler.picture(), pixels.data(),
                    static_cast<std::size_t>(size.w));
      drawNotices(layoutNotices(looks, size), &screen::glyph, colours, pixels.data(),
                  static_cast<std::size_t>(size.w));
      return pixels;
    };
    const auto started = std::chrono::steady_clock::now();
    pushKey(SDLK_F5, KMOD_LCTRL);
    w->takeEvents();
    Frame frame = w->captureFrame();
    ASSERT_EQ(frame.size, size);
    const std::string text = "Saved torvel-20261225-101500.png in ~/Pictures";
    EXPECT_TRUE(frame.pixels == expected({{text, 256}})) << "not the page with the notice";
    const Rect area = noticeArea(layoutNotices({{text, 256}}, size));
    EXPECT_GT(area.x + area.w, size.w - size.w / 20);  // at the top right
    EXPECT_LT(area.y, size.h / 20);
    // The page changes under the notice: the notice stays over the new page.
    for (int y = 0; y < 40; ++y) {
      for (auto& p : pages_.page[0].row(y)) p = static_cast<std::uint8_t>(9 + y % 3);
    }
    frame = w->captureFrame();
    EXPECT_TRUE(frame.pixels == expected({{text, 256}})) << "the page was drawn over the notice";
    auto insideTheNotice = [&](const std::vector<SDL_Rect>& sent) {
      for (const SDL_Rect& r : sent) {
        if (r.x < area.x || r.y < area.y || r.x + r.w > area.x + area.w ||
            r.y + r.h > area.y + area.h) {
          return false;
        }
      }
      return !sent.empty();
    };

    // Fading: only the notice's area is drawn again.
    std::this_thread::sleep_until(started + std::chrono::milliseconds(3300));
    frame = w->captureFrame();
    EXPECT_TRUE(insideTheNotice(w->lastUpdate()));
    EXPECT_FALSE(frame.pixels == expected({{text, 256}}));
    EXPECT_FALSE(frame.pixels == expected({}));

    // Faded: the page alone, and then nothing more to send.
    std::this_thread::sleep_until(started + std::chrono::milliseconds(4200));
    frame = w->captureFrame();
    EXPECT_TRUE(insideTheNotice(w->lastUpdate()));
    EXPECT_TRUE(frame.pixels == expected({})) << "the notice is still there";
    w->captureFrame();
    EXPECT_TRUE(w->lastUpdate().empty());
    w->close();
  }
}

// "Paused" shows while the program is held and goes when it goes on; a notice that comes
// meanwhile shows under it.
TEST_F(SdlWindow, ShowsPausedWhileThePauseHolds) {
  RecordingHotkeys handler;
  handler.outcome = {HotkeyOutcome::What::recordingStarted, "", ""};
  auto w = openWithNotices(pixelForPixel(), handler);
  ASSERT_NE(w, nullptr);
  expectShows(w->captureFrame(), pages_.page[0]);
  // What the window sent as the pause began, read while the program is held (the window
  // sleeps then, and draws nothing until the next key).
  std::optional<std::vector<SDL_Rect>> whilePaused;
  std::thread person([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    whilePaused = w->lastUpdate();
    pushKey(SDLK_F6, KMOD_LCTRL);  // starts a recording: "Recording" under "Paused"
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pushText("a");  // ends the pause
  });
  pushKey(SDLK_PAUSE);
  EXPECT_EQ(w->pollKey(), std::nullopt);
  person.join();
  ASSERT_TRUE(whilePaused.has_value());
  const Rect paused = noticeArea(layoutNotices({{"Paused", 256}}, {640, 350}));
  ASSERT_EQ(whilePaused->size(), 1u) << "the notice was not drawn as the pause began";
  EXPECT_EQ((Rect{whilePaused->at(0).x, whilePaused->at(0).y, whilePaused->at(0).w,
                  whilePaused->at(0).h}),
            paused);
  // Gone on: only "Recording" is left.
  const Frame frame = w->captureFrame();
  const Rect recording = noticeArea(layoutNotices({{"Recording", 256}}, {640, 350}));
  int outside = 0, inside = 0;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const bool in = x >= recording.x && x < recording.x + recording.w && y >= recording.y &&
                      y < recording.y + recording.h;
      if (frame.at(x, y) != argb(pages_.page[0].at(x, y))) ++(in ? inside : outside);
    }
  }
  EXPECT_EQ(outside, 0) << "\"Paused\" is still shown";
  EXPECT_GT(inside, recording.w * recording.h / 2);
}

TEST_F(SdlWindow, PauseHoldsTheProgramUntilTheNextKeyWhichIsUsedUp) {
  RecordingHotkeys handler;
  WindowOptions o = pixelForPixel();
  o.hotkeys = &handler;
  auto w = make(o);
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  std::string titleWhilePaused, titleWhileRecording;
  bool pausedAfterShift = false;
  std::thread person([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    titleWhilePaused = SDL_GetWindowTitle(w->window());
    pushKey(SDLK_LSHIFT, KMOD_LSHIFT);  // the shift keys do not end a pause
    pushKey(SDLK_F6, KMOD_LCTRL);       // nor do the window's own keys
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pausedAfterShift = w->paused();
    titleWhileRecording = SDL_GetWindowTitle(w->window());
    pushKeyDown(SDLK_a, KMOD_NONE);  // ends the pause and is used up, its text too
    pushText("a");
    push(keyEvent(SDLK_a, KMOD_NONE, false));
  });
  pushKey(SDLK_PAUSE);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(w->pollKey(), std::nullopt);
  const auto held = std::chrono::steady_clock::now() - start;
  person.join();
  EXPECT_GE(held, std::chrono::milliseconds(250));
  EXPECT_EQ(titleWhilePaused, "TORVEL \u2013 paused");
  EXPECT_TRUE(pausedAfterShift);
  EXPECT_EQ(titleWhileRecording, "TORVEL \u2013 paused, recording");
  EXPECT_FALSE(w->paused());
  EXPECT_STREQ(SDL_GetWindowTitle(w->window()), "TORVEL \u2013 recording");
  EXPECT_EQ(handler.pressed, std::vector<Hotkey>{Hotkey::toggleRecording});
  // The next key is the program's again.
  pushText("b");
  w->takeEvents();
  EXPECT_EQ(w->pollKey(), (Key{'b', 0}));
}

TEST_F(SdlWindow, CtrlBreakEndsAPauseAndStillStops) {
  std::atomic<bool> stop{false};
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->setStopFlag(&stop);
  w->open(pages_);
  pushKey(SDLK_PAUSE);
  pushKey(SDLK_PAUSE, KMOD_LCTRL);
  EXPECT_EQ(w->pollKey(), std::nullopt);
  EXPECT_FALSE(w->paused());
  EXPECT_TRUE(stop.load());
}

TEST_F(SdlWindow, ClosingThePausedWindowEndsTheSession) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
  });
  pushKey(SDLK_PAUSE);
  EXPECT_EQ(sessionEndOf([&] { w->pollKey(); }), 0);
  closer.join();
}

TEST_F(SdlWindow, AWaitForAKeyIgnoresTheKeyThatEndsAPause) {
  auto w = make(pixelForPixel());
  ASSERT_NE(w, nullptr);
  w->open(pages_);
  pushKey(SDLK_PAUSE);
  pushKeyDown(SDLK_RETURN, KMOD_NONE);  // ends the pause: not the Enter the prompt waits for
  push(keyEvent(SDLK_RETURN, KMOD_NONE, false));
  pushText("7");
  EXPECT_EQ(w->waitKey(), (Key{'7', 0}));
}

TEST(NoDisplay, GivesNoPlatformAndAOneLineMessageNamingHeadless) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  std::string error;
  const auto platform = createSdlPlatform(WindowOptions{}, &error);
  EXPECT_EQ(platform, nullptr);
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(error.rfind("torvel: ", 0), 0u) << error;
}

}  // namespace
}  // namespace torvel::platform::sdl
