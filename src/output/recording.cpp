// SPDX-License-Identifier: MIT
#include "output/recording.h"

#include <sys/stat.h>

#include <iostream>

#include "output/png.h"
#include "output/quoted.h"

namespace torvel::platform {

// Feeds the page on view to as many as two GIF recordings, one for the whole run and one toggled
// by a key, and saves single PNG pictures. A null recording pointer means that none is running, so
// frames and added time simply pass it by. RecordingPlatform wraps another backend and hands over
// the page before each look at the keyboard and once more at close. With real-time waits,
// waitBegins and waitEnds bracket the inner wait and add the measured time to the frame given just
// before it. Frames given before start are missing from the run's recording, and finish ends both.
Recorder::Recorder(RecordingOptions options) : options_(std::move(options)) {}

std::optional<std::string> Recorder::start() {
  if (!options_.record) return std::nullopt;
  auto recording = std::make_unique<GifRecording>(options_.recordAspect, rate());
  if (auto problem = recording->open(*options_.record)) return problem;
  // Stored only after open succeeded, so after a failed start record_ stays null and later frames
  // skip it.
  record_ = std::move(recording);
  return std::nullopt;
}

void Recorder::frame(const Page& page, std::uint64_t steps, bool cycleStep) {
  // Once set it stays set: prompts after the first cycle step arrive with cycleStep false and must
  // still be recorded.
  plotReached_ = plotReached_ || cycleStep;
  if (record_ && (plotReached_ || !options_.recordFromPlot)) record_->frame(page, steps);
  if (keyRecording_) keyRecording_->frame(page, steps);
}

void Recorder::extend(std::uint64_t steps) {
  if (record_) record_->extend(steps);
  if (keyRecording_) keyRecording_->extend(steps);
}

Recorder::TimePoint Recorder::clockNow() const {
  return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

std::uint64_t Recorder::stepsBeyondFirst(TimePoint from, TimePoint to) const {
  // Also keeps a negative difference from turning into a huge unsigned count.
  if (to <= from) return 0;
  // Whole steps, counted in microseconds: exact, and far from overflowing for any wait.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
  // At a rate of 60, a wait of 500,000 microseconds gives 30 steps; the division drops any part of
  // a step.
  const std::uint64_t steps =
      static_cast<std::uint64_t>(micros) * static_cast<std::uint64_t>(rate()) / 1'000'000;
  // The frame itself already counted one step, so 30 steps leave 29 to add, and 0 or 1 leave none.
  return steps > 1 ? steps - 1 : 0;
}

void Recorder::waitBegins() {
  waitStart_ = clockNow();
  keyStartedAt_.reset();
}

void Recorder::waitEnds() {
  // finish calls this as well, often with no wait running, and then nothing may be added.
  if (!waitStart_) return;
  // Read once, so both recordings are measured up to the same moment.
  const TimePoint now = clockNow();
  if (record_) record_->extend(stepsBeyondFirst(*waitStart_, now));
  // A recording begun during this wait counts from its own start, an older one from the start of
  // the wait.
  if (keyRecording_)
    keyRecording_->extend(stepsBeyondFirst(keyStartedAt_.value_or(*waitStart_), now));
  waitStart_.reset();
  keyStartedAt_.reset();
}

void Recorder::problem(const std::string& message) {
  problems_.push_back(message);
}

HotkeyOutcome Recorder::keyProblem(const std::string& message) {
  keyFailed_ = true;
  tell(message);
  return {HotkeyOutcome::What::failed, {}, message};
}

void Recorder::tell(const std::string& message) const {
  std::ostream& out = options_.messages != nullptr ? *options_.messages : std::cerr;
  out << "torvel: " << message << "\n" << std::flush;
}

void Recorder::finish() {
  // The time of a wait still running has to be added before the recordings are closed below.
  waitEnds();
  if (record_) {
    if (auto message = record_->finish()) problem(*message);
    record_.reset();
  }
  if (keyRecording_) {
    if (auto message = keyRecording_->finish()) {
      // The outcome returned is not needed here; the call prints the message and makes failed()
      // true.
      keyProblem(*message);
    } else {
      tell("recorded " + quotedName(keyRecording_->path()));
    }
    keyRecording_.reset();
  }
}

std::string Recorder::freshName(const std::string& extension) const {
  return freshName(extension, options_.now ? options_.now() : std::time(nullptr));
}

std::string Recorder::freshName(const std::string& extension, std::time_t at) const {
  std::tm local{};
  localtime_r(&at, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = options_.pictureDir + "/torvel-" + stamp;
  for (int n = 1;; ++n) {
    std::string name = base;
    if (n > 1) name.append(1, '-').append(std::to_string(n));
    name += extension;
    struct stat info {};
    // lstat does not follow links, so even a dangling symbolic link counts as taken. Any error
    // ends the search, not just a missing file, so a folder that does not exist cannot keep the
    // loop going.
    if (::lstat(name.c_str(), &info) != 0) return name;
  }
}

HotkeyOutcome Recorder::hotkey(Hotkey key, const Page& shown) {
  return key == Hotkey::toggleRecording ? toggleRecording(shown) : screenshot(shown);
}

HotkeyOutcome Recorder::screenshot(const Page& shown) {
  // A taken name is never replaced: the next number is tried if another file took it meanwhile.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string path = freshName(".png");
    auto target = checkOutput(path);
    if (auto* message = std::get_if<std::string>(&target)) return keyProblem(*message);
    OutputFile file;
    if (auto message = file.open(std::get<OutputTarget>(target))) return keyProblem(*message);
    auto message = writePagePng(shown, file, options_.keysAspect, false);
    if (!message) {
      tell("saved " + quotedName(path));
      return {HotkeyOutcome::What::saved, path, {}};
    }
    struct stat info {};
    // With nothing at path, a taken name was not the cause and the message is final. If something
    // stands there now, the next pass picks a fresh name.
    if (::lstat(path.c_str(), &info) != 0) return keyProblem(*message);
  }
  return keyProblem("no picture saved: the new names in " + quotedName(options_.pictureDir) +
                    " were taken while it was written");
}

HotkeyOutcome Recorder::toggleRecording(const Page& shown) {
  if (keyRecording_) {
    // Moved out first, so keyRecording_ is null and recording() is false even when finish fails.
    auto recording = std::move(keyRecording_);
    // Stopped at a prompt: the page on view until now ends the recording.
    if (waitStart_) {
      recording->extend(stepsBeyondFirst(keyStartedAt_.value_or(*waitStart_), clockNow()));
    }
    keyStartedAt_.reset();
    if (auto message = recording->finish()) return keyProblem(*message);
    tell("recorded " + quotedName(recording->path()));
    return {HotkeyOutcome::What::recorded, recording->path(), {}};
  }
  // Taken once and kept, so a name chosen at the end still carries the time the recording started.
  const std::time_t started = options_.now ? options_.now() : std::time(nullptr);
  const std::string path = freshName(".gif", started);
  auto target = checkOutput(path);
  if (auto* message = std::get_if<std::string>(&target)) return keyProblem(*message);
  auto recording = std::make_unique<GifRecording>(options_.keysAspect, rate());
  if (auto message = recording->open(std::get<OutputTarget>(target), false)) {
    return keyProblem(*message);
  }
  // The name is taken only when the recording ends; should another file take it meanwhile,
  // the recording is published under the next free one.
  recording->whenNameTaken([this, started] { return freshName(".gif", started); });
  // The page on view becomes the first frame with one step; waitEnds or a stop adds the rest of a
  // wait.
  recording->frame(shown, 1);
  keyRecording_ = std::move(recording);
  // Needed only inside a wait, where the recording must not be credited with time before it began.
  if (waitStart_) keyStartedAt_ = clockNow();
  return {HotkeyOutcome::What::recordingStarted, path, {}};
}

RecordingPlatform::RecordingPlatform(std::unique_ptr<Platform> inner, Recorder& recorder)
    : inner_(std::move(inner)), recorder_(recorder) {}

void RecordingPlatform::open(const PageSet& pages) {
  // Only the address is kept, so the pages must outlive every frame taken here, including the last
  // one in close.
  pages_ = &pages;
  inner_->setStopFlag(stopFlag());
  inner_->open(pages);
}

void RecordingPlatform::frame(bool cycleStep) {
  if (pages_ != nullptr) recorder_.frame(pages_->shown(), 1, cycleStep);
}

std::optional<Key> RecordingPlatform::pollKey() {
  frame(true);
  return inner_->pollKey();
}

Key RecordingPlatform::waitKey() {
  frame();
  // Without real-time waits, the single step given by frame stands for the whole prompt.
  if (!recorder_.realTimeWaits()) return inner_->waitKey();
  // A session that ends during the wait ends it too: the time waited is still shown.
  struct WaitTimer {
    Recorder& recorder;
    ~WaitTimer() { recorder.waitEnds(); }
  } timer{recorder_};
  recorder_.waitBegins();
  return inner_->waitKey();
}

void RecordingPlatform::close() {
  if (closed_) return;
  // Set before the work, so a later call does nothing even if a step below throws.
  closed_ = true;
  // The last page must be handed over before finish, which drops both recordings.
  frame();
  inner_->close();
  recorder_.finish();
}

}  // namespace torvel::platform
