// SPDX-License-Identifier: MIT
#include "app/backends.h"

#include <utility>

#ifdef TORVEL_HAVE_SDL
#include "platform/sdl/sdl_platform.h"
#include "screen/font.h"
#endif

namespace torvel {
namespace {

// Without a window the script's keys are the only ones; no script ends the run at the title.
Backend headlessBackend(const ProgramOptions& options, const Outputs& outputs) {
  // An absent script becomes an empty KeyScript here, so the scripted platform is built from a
  // script either way.
  auto headless = std::make_unique<platform::ScriptedPlatform>(
      options.script.value_or(platform::KeyScript{}), outputs.capture);
  // The plain pointer is taken before the move, which leaves `headless` null. The object itself
  // stays put, so the pointer holds for as long as the chain owns it.
  platform::ScriptedPlatform* scripted = headless.get();
  return Backend{std::move(headless), scripted};
}

// A script drives the window as it drives the headless mode; a capture is written when the
// display is given back.
Backend scriptedInFront(Backend display, const ProgramOptions& options, const Outputs& outputs) {
  // With nothing to script or capture the window is handed back unwrapped, and `scripted` stays
  // null.
  if (!options.script && !outputs.capture) return display;
  auto scripted = std::make_unique<platform::ScriptedPlatform>(
      options.script, outputs.capture, std::move(display.platform), options.keysEnd);
  platform::ScriptedPlatform* front = scripted.get();
  return Backend{std::move(scripted), front};
}

#ifdef TORVEL_HAVE_SDL
// Builds the bare window, or returns the text that creating it left in `problem`. The recorder is
// passed by plain pointer, so ownership stays with the caller.
std::variant<Backend, std::string> windowBackend(const ProgramOptions& options,
                                                 platform::Recorder& recorder) {
  platform::sdl::WindowOptions window;
  window.scale = options.scale;
  // Only the exact text "1:1" gives square pixels; every other value falls to four by three.
  window.aspect = options.aspect == "1:1" ? platform::sdl::WindowOptions::Aspect::square
                                          : platform::sdl::WindowOptions::Aspect::fourThree;
  window.fullscreen = options.fullscreen;
  window.speed = options.speed;
  window.mute = options.mute;
  window.hotkeys = &recorder;
  window.font = &screen::glyph;
  std::string problem;
  auto sdl = platform::sdl::createSdlPlatform(window, &problem);
  if (!sdl) return problem;
  return Backend{std::move(sdl)};
}
#else
std::variant<Backend, std::string> windowBackend(const ProgramOptions&, platform::Recorder&) {
  return std::string("this build has no window; use --headless");
}
#endif

}  // namespace

// Builds from the inner end outwards: each wrapper takes ownership of the platform behind it. A
// window that cannot be made returns early, before anything is wrapped.
std::variant<Backend, std::string> composeBackend(const ProgramOptions& options,
                                                  const Outputs& outputs,
                                                  platform::Recorder& recorder) {
  Backend backend;
  if (options.headless) {
    backend = headlessBackend(options, outputs);
  } else {
    auto window = windowBackend(options, recorder);
    if (auto* problem = std::get_if<std::string>(&window)) return *problem;
    backend = scriptedInFront(std::get<Backend>(std::move(window)), options, outputs);
  }
  // A headless run without a recording gets the scripted platform alone. Wrapping moves only
  // ownership, so `scripted` still points at the same object inside the chain.
  if (!options.headless || outputs.recording.record) {
    backend.platform =
        std::make_unique<platform::RecordingPlatform>(std::move(backend.platform), recorder);
  }
  return backend;
}

}  // namespace torvel
