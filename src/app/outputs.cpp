// SPDX-License-Identifier: MIT
#include "app/outputs.h"

#include <utility>
#include <vector>

#include "app/picture_folder.h"
#include "output/quoted.h"

namespace torvel {
namespace {

using platform::PictureAspect;

// The WebAssembly build (the Node command) has neither libpng nor libgif.
std::optional<std::string> checkPicturesWritten([[maybe_unused]] const ProgramOptions& options) {
#ifndef TORVEL_HAVE_PICTURES
  if (!options.capture.empty() || !options.record.empty()) {
    return std::string("this build writes no pictures: ") +
           (options.capture.empty() ? "--record" : "--capture") + " is not available";
  }
#endif
  return std::nullopt;
}

// Checks every output path given, then that no two name the same file; the trace's and the
// recording's targets go into `outputs`.
std::optional<std::string> checkTargets(const ProgramOptions& options, Outputs& outputs) {
  const std::pair<std::string, const std::string*> given[] = {
      {"--capture", &options.capture}, {"--trace", &options.trace}, {"--record", &options.record}};
  std::vector<platform::OutputTarget> targets;
  std::vector<std::string> names;
  for (const auto& [name, path] : given) {
    if (path->empty()) continue;
    auto checked = platform::checkOutput(*path);
    if (auto* problem = std::get_if<std::string>(&checked)) return *problem;
    targets.push_back(std::get<platform::OutputTarget>(std::move(checked)));
    names.push_back(name);
  }
  std::vector<const platform::OutputTarget*> pointers;
  pointers.reserve(targets.size());
  for (const auto& target : targets) pointers.push_back(&target);
  if (auto problem = platform::checkDistinct(pointers, names)) return problem;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "--trace") outputs.trace = targets[i];
    if (names[i] == "--record") outputs.recording.record = targets[i];
  }
  return std::nullopt;
}

// Pictures for tools are the exact page unless asked otherwise; the window's keys save what
// a person sees, at 4:3.
PictureAspect aspectOr(const ProgramOptions& options, PictureAspect fallback) {
  if (options.pictureAspect.empty()) return fallback;
  return options.pictureAspect == "4:3" ? PictureAspect::fourThree : PictureAspect::square;
}

std::optional<platform::CaptureRequest> captureRequest(const ProgramOptions& options) {
  if (options.capture.empty()) return std::nullopt;
  using platform::CapturedPage;
  return platform::CaptureRequest{options.capture,
                                  options.capturePage == "0"   ? CapturedPage::page0
                                  : options.capturePage == "1" ? CapturedPage::page1
                                                               : CapturedPage::visual,
                                  aspectOr(options, PictureAspect::square)};
}

// The folder the window's picture keys write to must exist and take new files.
std::optional<std::string> checkPictureDir(const std::string& dir) {
  if (dir.empty()) return std::nullopt;
  auto probe = platform::checkOutput(dir + "/torvel-picture-check");
  if (auto* problem = std::get_if<std::string>(&probe)) {
    return "--picture-dir " + platform::quotedName(dir) + " cannot take pictures: " + *problem;
  }
  return std::nullopt;
}

// What the recorder is asked for besides the --record target.
void describeRecording(const ProgramOptions& options, platform::RecordingOptions& recording) {
  recording.recordAspect = aspectOr(options, PictureAspect::square);
  recording.keysAspect = aspectOr(options, PictureAspect::fourThree);
  // The keys belong to the window: the desktop's pictures folder unless another is named.
  if (!options.pictureDir.empty()) {
    recording.pictureDir = options.pictureDir;
  } else if (!options.headless) {
    recording.pictureDir = defaultPictureFolder();
  }
  recording.speed = options.speed;
  recording.recordFromPlot = options.recordFromPlot;
  recording.realTimeWaits = !options.headless && !options.script;
}

}  // namespace

std::variant<Outputs, std::string> checkOutputs(const ProgramOptions& options) {
  if (auto problem = checkPicturesWritten(options)) return *problem;
  Outputs outputs;
  if (auto problem = checkTargets(options, outputs)) return *problem;
  outputs.capture = captureRequest(options);
  if (auto problem = checkPictureDir(options.pictureDir)) return *problem;
  describeRecording(options, outputs.recording);
  return outputs;
}

}  // namespace torvel
