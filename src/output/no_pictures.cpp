// SPDX-License-Identifier: MIT
// The picture writers of the WebAssembly build, which has neither libpng nor libgif: every
// picture and recording asked for is refused with the same message, through the paths a
// failed write takes in the native build. The page itself saves its pictures in the browser;
// the Node command refuses --capture and --record before it runs.
#include <string>

#include "output/gif_recording.h"
#include "output/png.h"
#include "output/quoted.h"

namespace torvel::platform {
namespace {

std::string refusal(const std::string& path) {
  return cannotWrite(path, "this build writes no pictures");
}

}  // namespace

std::optional<std::string> writePagePng(const Page& /*page*/, const std::string& path,
                                        PictureAspect /*aspect*/) {
  return refusal(path);
}

std::optional<std::string> writePagePng(const Page& /*page*/, OutputFile& file,
                                        PictureAspect /*aspect*/, bool /*replace*/) {
  const std::string path = file.path();
  file.abandon();
  return refusal(path);
}

std::optional<Page> readPagePng(const std::string& path, std::string* error) {
  if (error != nullptr)
    *error = "cannot read " + quotedName(path) + ": this build reads no pictures";
  return std::nullopt;
}

// A recording never opens, so it never holds frames.
GifRecording::GifRecording(PictureAspect aspect, int rate)
    : aspect_(aspect), rate_(static_cast<std::uint64_t>(rate > 0 ? rate : 60)) {}

GifRecording::~GifRecording() = default;

std::optional<std::string> GifRecording::open(const OutputTarget& target, bool replace) {
  replace_ = replace;
  return refusal(target.path);
}

void GifRecording::frame(const Page& /*page*/, std::uint64_t /*steps*/) {}

void GifRecording::extend(std::uint64_t /*steps*/) {}

std::optional<std::string> GifRecording::finish() {
  return std::nullopt;
}

void GifRecording::abandon() {}

}  // namespace torvel::platform
