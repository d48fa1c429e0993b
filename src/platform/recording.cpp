/*
 * Feeds the pages a program shows to as many as two GIF recordings at once: one named in the
 * options and begun by start(), the other switched on and off by a hotkey, which can also save a
 * single page as a PNG. RecordingPlatform wraps another platform and hands the shown page to the
 * Recorder before each key poll or wait, so the program's calls for input drive the recording's
 * time. open() must come first, since it stores the page set the frames are taken from. Failures
 * after the start are gathered in problems_, while start() returns its own.
 */
#include "platform/recording.h"

#include <sys/stat.h>

#include <cmath>
#include <iostream>

#include "platform/png.h"

namespace torvel::platform {

Recorder::Recorder(RecordingOptions options) : options_(std::move(options)) {}

std::optional<std::string> Recorder::start() {
  if (!options_.record) return std::nullopt;
  auto recording = std::make_unique<GifRecording>(options_.recordAspect, rate());
  if (auto problem = recording->open(*options_.record)) return problem;
  // Kept once open() has succeeded, so a non-null record_ means a recording that can take frames.
  record_ = std::move(recording);
  return std::nullopt;
}

void Recorder::frame(const Page& page, std::uint64_t steps) {
  if (record_) record_->frame(page, steps);
  if (keyRecording_) keyRecording_->frame(page, steps);
}

void Recorder::extend(std::uint64_t steps) {
  if (record_) record_->extend(steps);
  if (keyRecording_) keyRecording_->extend(steps);
}

void Recorder::problem(const std::string& message) {
  problems_.push_back(message);
}

void Recorder::finish() {
  if (record_) {
    if (auto message = record_->finish()) problem(*message);
    // Reset even after a failure, so a second finish() finds nothing left to do.
    record_.reset();
  }
  if (keyRecording_) {
    if (auto message = keyRecording_->finish()) {
      problem(*message);
    } else {
      std::cerr << "torvel: recorded " << keyRecordingPath_ << "\n";
    }
    keyRecording_.reset();
  }
}

std::string Recorder::freshName(const std::string& extension) const {
  const std::time_t now = options_.now ? options_.now() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = options_.pictureDir + "/torvel-" + stamp;
  for (int n = 1;; ++n) {
    std::string name = base;
    // The first candidate has no number and the second gets 2: torvel-20261225-101500.png, then
    // torvel-20261225-101500-2.png.
    if (n > 1) name.append(1, '-').append(std::to_string(n));
    name += extension;
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as a taken name. Any failure ends the
    // search, a missing folder included; that error shows up when the file is opened.
    if (::lstat(name.c_str(), &info) != 0) return name;
  }
}

void Recorder::hotkey(Hotkey key, const Page& shown) {
  if (key == Hotkey::toggleRecording) {
    toggleRecording(shown);
    return;
  }
  // A taken name is never replaced: the next number is tried if another file took it meanwhile.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string path = freshName(".png");
    auto target = checkOutput(path);
    if (auto* message = std::get_if<std::string>(&target)) return problem(*message);
    OutputFile file;
    if (auto message = file.open(std::get<OutputTarget>(target))) return problem(*message);
    auto message = writePagePng(shown, file, options_.keysAspect, false);
    if (!message) {
      std::cerr << "torvel: saved " << path << "\n";
      return;
    }
    struct stat info {};
    // With nothing under the name, the write failed for a reason other than a collision, so it is
    // reported; otherwise the loop asks for a fresh name.
    if (::lstat(path.c_str(), &info) != 0) return problem(*message);
  }
}

void Recorder::toggleRecording(const Page& shown) {
  if (keyRecording_) {
    // Moved out first, so the key recording is off whether or not finish() succeeds.
    auto recording = std::move(keyRecording_);
    if (auto message = recording->finish()) {
      problem(*message);
    } else {
      std::cerr << "torvel: recorded " << keyRecordingPath_ << "\n";
    }
    return;
  }
  const std::string path = freshName(".gif");
  auto target = checkOutput(path);
  if (auto* message = std::get_if<std::string>(&target)) return problem(*message);
  auto recording = std::make_unique<GifRecording>(options_.keysAspect, rate());
  if (auto message = recording->open(std::get<OutputTarget>(target), false)) {
    return problem(*message);
  }
  // The page on screen becomes the first frame, so the recording has a picture before the next key
  // poll.
  recording->frame(shown, 1);
  keyRecording_ = std::move(recording);
  keyRecordingPath_ = path;
}

RecordingPlatform::RecordingPlatform(std::unique_ptr<Platform> inner, Recorder& recorder)
    : inner_(std::move(inner)), recorder_(recorder) {}

void RecordingPlatform::open(const PageSet& pages) {
  pages_ = &pages;
  inner_->setStopFlag(stopFlag());
  inner_->open(pages);
}

void RecordingPlatform::frame() {
  if (pages_ != nullptr) recorder_.frame(pages_->shown(), 1);
}

std::optional<Key> RecordingPlatform::pollKey() {
  frame();
  return inner_->pollKey();
}

Key RecordingPlatform::waitKey() {
  frame();
  if (!recorder_.realTimeWaits()) return inner_->waitKey();
  const auto start = std::chrono::steady_clock::now();
  const Key key = inner_->waitKey();
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  // frame() has already counted one step of this wait. At 70 steps a second, 2.5 seconds give 175
  // steps, so 174 are added.
  const double steps = std::floor(waited.count() * recorder_.rate());
  if (steps > 1) recorder_.extend(static_cast<std::uint64_t>(steps) - 1);
  return key;
}

void RecordingPlatform::close() {
  if (closed_) return;
  closed_ = true;
  // The last page is taken while the inner platform is still open, and the recordings are finished
  // after it has closed.
  frame();
  inner_->close();
  recorder_.finish();
}

}  // namespace torvel::platform
