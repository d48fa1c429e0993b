// SPDX-License-Identifier: MIT
// An animated GIF of the pages shown, written as the run goes.
//
// One global palette of the 16 colours; each frame holds only the rectangle that changed since
// the frame before it, laid over it (nothing is disposed), so a step costs a few small rows; the
// animation loops forever. Time is counted in steps at `rate` steps a second: a frame shown for
// n steps gets the GIF delay (in hundredths of a second) that ends where n steps end, so the
// rounding of one frame is carried to the next and the delays add up to the run's length.
// Identical pages in a row make one frame. No frame is shorter than 2 hundredths, since
// browsers show shorter ones for 10: a page shown for less (at 60 steps a second, every other
// step) is merged into the next frame, whose rectangle then covers both and whose delay ends
// where the later page's time ends; only the last frame, with nothing after it, is lengthened
// to 2 hundredths.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "output/picture.h"
#include "platform/page.h"

struct GifFileType;

namespace torvel::platform {

class GifRecording {
 public:
  GifRecording(PictureAspect aspect, int rate);
  ~GifRecording();
  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;

  // Opens the output and writes the GIF's header; a message on failure. With `replace` false
  // the file is published only under a name nobody has taken.
  std::optional<std::string> open(const OutputTarget& target, bool replace = true);
  bool isOpen() const { return gif_ != nullptr; }
  // See OutputFile::whenNameTaken; path() is the name the file was published under.
  void whenNameTaken(std::function<std::string()> another) {
    file_.whenNameTaken(std::move(another));
  }
  const std::string& path() const { return file_.path(); }

  // The page shown for `steps` steps (after those given before).
  void frame(const Page& page, std::uint64_t steps);
  // The page last given stays on view `steps` steps longer.
  void extend(std::uint64_t steps);

  // Writes the last frame and the end, and publishes the file; a message on failure.
  std::optional<std::string> finish();
  // Drops the unfinished file.
  void abandon();

  // What the GIF holds so far: frames written and their delays' sum, in hundredths.
  std::uint64_t framesWritten() const { return frames_; }
  std::uint64_t hundredthsWritten() const { return hundredths(stepsWritten_); }  // before the end

 private:
  std::uint64_t hundredths(std::uint64_t steps) const { return steps * 100 / rate_; }
  void writePending();
  void writeImage(int x0, int y0, int x1, int y1, unsigned delay);
  void failed(const std::string& what);

  PictureAspect aspect_;
  std::uint64_t rate_;
  OutputFile file_;
  GifFileType* gif_ = nullptr;
  bool replace_ = true;
  std::optional<std::string> error_;

  Page shown_;  // what the GIF shows after the frames written
  bool anyWritten_ = false;
  Page pending_;  // the page waiting for the time it is shown
  bool hasPending_ = false;
  std::uint64_t pendingSteps_ = 0;
  std::uint64_t stepsWritten_ = 0;
  std::uint64_t frames_ = 0;
  std::vector<std::uint8_t> row_;
};

}  // namespace torvel::platform
