// SPDX-License-Identifier: MIT
// The program's files, checked before anything runs: that each output path can be written,
// that no two name the same file, that the picture folder takes new files; and what the
// capture and the recorder are then asked for.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "app/options.h"
#include "output/output_file.h"
#include "output/recording.h"
#include "platform/headless/scripted_platform.h"

namespace torvel {

struct Outputs {
  std::optional<platform::CaptureRequest> capture;  // --capture
  std::optional<platform::OutputTarget> trace;      // --trace
  platform::RecordingOptions recording;             // --record and the window's picture keys
};

// The checked outputs of a run, or the message that refuses them.
std::variant<Outputs, std::string> checkOutputs(const ProgramOptions& options);

}  // namespace torvel
