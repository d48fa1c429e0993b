// SPDX-License-Identifier: MIT
// The chain of platforms a run of the program talks to. From the screen down: the recording
// platform (whenever a page can be recorded: always in front of the window, and headless for
// --record), a scripted platform (headless always; in front of the window for a key script or
// a capture), and at the end the headless run or the window. A new backend is made here.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "app/options.h"
#include "app/outputs.h"
#include "output/recording.h"
#include "platform/headless/scripted_platform.h"
#include "platform/platform.h"

namespace torvel {

struct Backend {
  std::unique_ptr<platform::Platform> platform;  // the one the screen talks to
  // The scripted platform in the chain, if any, for the outcome of its capture.
  platform::ScriptedPlatform* scripted = nullptr;
};

// The chain for `options`, with `recorder` taking the pages (and the window's picture keys);
// or the message when a backend cannot be made.
std::variant<Backend, std::string> composeBackend(const ProgramOptions& options,
                                                  const Outputs& outputs,
                                                  platform::Recorder& recorder);

}  // namespace torvel
