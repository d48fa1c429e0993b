// SPDX-License-Identifier: MIT
// Pictures and recordings of the pages on view: --record FILE.gif for a whole run, and the
// window's keys (a PNG of the page on view, a GIF started and stopped at will).
//
// A Recorder takes a frame of the page on view at every look at the keyboard (one per step of
// the main cycle, one per wait at a prompt) and when the display is given back, so a recording
// holds every page shown, whatever ends the run. RecordingPlatform feeds it, in front of any
// backend; the window calls the Recorder as its HotkeyHandler.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/gif_recording.h"
#include "output/output_file.h"
#include "output/picture.h"
#include "platform/hotkeys.h"
#include "platform/platform.h"

namespace torvel::platform {

struct RecordingOptions {
  std::optional<OutputTarget> record;  // --record
  PictureAspect recordAspect = PictureAspect::square;
  PictureAspect keysAspect = PictureAspect::fourThree;
  std::string pictureDir = ".";  // where the keys' files go
  int speed = 60;                // steps a second; 0 (unpaced) records at 60
  // --record leaves out the pages before the first step of the main cycle (the title).
  bool recordFromPlot = false;
  // A wait at a prompt lasts its real time (a person at the window), else one step (a script).
  bool realTimeWaits = false;
  // The time the keys' file names are taken from; the clock when empty.
  std::function<std::time_t()> now;
  // The clock that times the waits; the steady clock when empty.
  std::function<std::chrono::steady_clock::time_point()> clock;
  // Where the keys say what they saved, or why they could not, at once; standard error when
  // null.
  std::ostream* messages = nullptr;
};

class Recorder final : public HotkeyHandler {
 public:
  explicit Recorder(RecordingOptions options);

  // Opens the --record output, if one was asked for; a message on failure.
  std::optional<std::string> start();

  // The page on view for `steps` steps more, at a step of the main cycle or not; `extend` adds
  // time to the last one.
  void frame(const Page& page, std::uint64_t steps, bool cycleStep = false);
  void extend(std::uint64_t steps);
  // A wait at a prompt with real-time waits: the page given last stays on view from
  // waitBegins to waitEnds, one step at least. A recording the keys start or stop meanwhile
  // holds only its own part of the wait.
  void waitBegins();
  void waitEnds();
  // Ends and publishes every recording that runs.
  void finish();

  HotkeyOutcome hotkey(Hotkey key, const Page& shown) override;
  bool recording() const override { return keyRecording_ != nullptr; }

  // Every --record file that could not be written, one line each, for the end of the run. (The
  // keys' failures are told at once, to the person who pressed them.)
  const std::vector<std::string>& problems() const { return problems_; }
  // Whether any file, the keys' included, could not be written.
  bool failed() const { return !problems_.empty() || keyFailed_; }
  bool realTimeWaits() const { return options_.realTimeWaits; }
  int rate() const { return options_.speed > 0 ? options_.speed : 60; }

  // The name the keys give a new file: torvel-YYYYMMDD-HHMMSS.EXT in the picture folder, with
  // -2, -3, ... when that is taken.
  std::string freshName(const std::string& extension) const;
  // The same for the time `at`.
  std::string freshName(const std::string& extension, std::time_t at) const;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  TimePoint clockNow() const;
  // The steps beyond the first that the page on view has been shown since `from`.
  std::uint64_t stepsBeyondFirst(TimePoint from, TimePoint to) const;
  void problem(const std::string& message);
  // Tells what went wrong with a key, and gives it as the key's outcome.
  HotkeyOutcome keyProblem(const std::string& message);
  void tell(const std::string& message) const;
  HotkeyOutcome screenshot(const Page& shown);
  HotkeyOutcome toggleRecording(const Page& shown);

  RecordingOptions options_;
  std::unique_ptr<GifRecording> record_;
  std::unique_ptr<GifRecording> keyRecording_;
  std::optional<TimePoint> waitStart_;     // while a real-time wait runs
  std::optional<TimePoint> keyStartedAt_;  // the key recording began during that wait
  std::vector<std::string> problems_;
  bool keyFailed_ = false;
  bool plotReached_ = false;  // a step of the main cycle was shown
};

// In front of a backend: hands every page on view to the recorder.
class RecordingPlatform final : public Platform {
 public:
  RecordingPlatform(std::unique_ptr<Platform> inner, Recorder& recorder);

  void open(const PageSet& pages) override;
  void refresh() override { inner_->refresh(); }
  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void discardKeys() override { inner_->discardKeys(); }
  void beep() override { inner_->beep(); }
  StopChoice showStop(std::string_view errorLine, std::string_view explanation) override {
    return inner_->showStop(errorLine, explanation);
  }
  void close() override;

  Platform& inner() { return *inner_; }

 private:
  void frame(bool cycleStep = false);

  std::unique_ptr<Platform> inner_;
  Recorder& recorder_;
  const PageSet* pages_ = nullptr;
  bool closed_ = false;
};

}  // namespace torvel::platform
