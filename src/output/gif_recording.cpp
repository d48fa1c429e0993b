// SPDX-License-Identifier: MIT
#include "output/gif_recording.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "output/quoted.h"

namespace torvel::platform {
namespace {

int writeToOutput(GifFileType* gif, const GifByteType* data, int size) {
  static_cast<OutputFile*>(gif->UserData)->write(data, static_cast<std::size_t>(size));
  return size;
}

constexpr unsigned kLongestDelay = 65535;  // the delay field's 16 bits
// Browsers show a frame of 0 or 1 hundredth for 10: none is shorter than this.
constexpr std::uint64_t kShortestDelay = 2;

// The first part of a delay too long for one frame, leaving no part shorter than the shortest.
unsigned firstPart(std::uint64_t delay) {
  if (delay <= kLongestDelay) return static_cast<unsigned>(delay);
  if (delay - kLongestDelay < kShortestDelay) return kLongestDelay - 1;
  return kLongestDelay;
}

}  // namespace

GifRecording::GifRecording(PictureAspect aspect, int rate)
    : aspect_(aspect), rate_(static_cast<std::uint64_t>(rate > 0 ? rate : 60)) {
  row_.resize(static_cast<std::size_t>(pictureSize(aspect).width));
}

GifRecording::~GifRecording() {
  abandon();
}

void GifRecording::failed(const std::string& what) {
  if (!error_) error_ = cannotWrite(file_.path(), what);
}

std::optional<std::string> GifRecording::open(const OutputTarget& target, bool replace) {
  abandon();
  replace_ = replace;
  error_.reset();
  if (auto problem = file_.open(target)) return problem;
  int error = 0;
  gif_ = EGifOpen(&file_, writeToOutput, &error);
  if (gif_ == nullptr) {
    file_.abandon();
    return cannotWrite(target.path, GifErrorString(error));
  }
  EGifSetGifVersion(gif_, true);
  GifColorType colours[kPalette.size()];
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    colours[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(kPalette.size()), colours);
  const PictureSize size = pictureSize(aspect_);
  bool ok = map != nullptr && EGifPutScreenDesc(gif_, size.width, size.height, 4, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  // Loops forever: the application extension browsers and slide programs read.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif_, 11, kNetscape) == GIF_OK &&
       EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
  if (!ok) {
    const std::string why = GifErrorString(gif_->Error);
    abandon();
    return cannotWrite(target.path, why);
  }
  anyWritten_ = false;
  hasPending_ = false;
  pendingSteps_ = stepsWritten_ = frames_ = 0;
  return std::nullopt;
}

void GifRecording::frame(const Page& page, std::uint64_t steps) {
  if (gif_ == nullptr) return;
  if (hasPending_ && page == pending_) {
    pendingSteps_ += steps;
    return;
  }
  if (hasPending_) {
    const std::uint64_t delay =
        hundredths(stepsWritten_ + pendingSteps_) - hundredths(stepsWritten_);
    if (delay < kShortestDelay) {
      // Shown for less than the shortest delay: the next page takes its place and its time.
      pending_ = page;
      pendingSteps_ += steps;
      return;
    }
    writePending();
  }
  pending_ = page;
  pendingSteps_ = steps;
  hasPending_ = true;
}

void GifRecording::extend(std::uint64_t steps) {
  if (hasPending_) pendingSteps_ += steps;
}

void GifRecording::writePending() {
  const std::uint64_t end = stepsWritten_ + pendingSteps_;
  // Only the last frame can be shorter (nothing followed to take its place): it lasts the
  // shortest delay.
  std::uint64_t delay = std::max(hundredths(end) - hundredths(stepsWritten_), kShortestDelay);
  stepsWritten_ = end;
  hasPending_ = false;
  // The rectangle of the page that differs from what the GIF shows.
  int y0 = 0, y1 = kPageHeight, x0 = 0, x1 = kPageWidth;
  if (anyWritten_) {
    while (y0 < kPageHeight &&
           std::memcmp(pending_.row(y0).data(), shown_.row(y0).data(), kPageWidth) == 0) {
      ++y0;
    }
    if (y0 == kPageHeight) {
      y0 = 0;  // nothing changed (a page shown again after a merged one): one pixel carries
      y1 = 1;  // the time
      x1 = 1;
    } else {
      while (std::memcmp(pending_.row(y1 - 1).data(), shown_.row(y1 - 1).data(), kPageWidth) == 0) {
        --y1;
      }
      x0 = kPageWidth;
      x1 = 0;
      for (int y = y0; y < y1; ++y) {
        const auto a = pending_.row(y), b = shown_.row(y);
        int left = 0;
        while (left < x0 && a[static_cast<std::size_t>(left)] == b[static_cast<std::size_t>(left)])
          ++left;
        int right = kPageWidth;
        while (right > std::max(x1, left) &&
               a[static_cast<std::size_t>(right - 1)] == b[static_cast<std::size_t>(right - 1)])
          --right;
        x0 = std::min(x0, left);
        x1 = std::max(x1, right);
      }
    }
  }
  // The page's rectangle in picture pixels.
  const int scaleX = pictureSize(aspect_).width / kPageWidth;
  const int px0 = x0 * scaleX, px1 = x1 * scaleX;
  const int py0 = firstPictureRow(aspect_, y0), py1 = firstPictureRow(aspect_, y1);
  // A delay too long for one frame goes on in frames of one unchanged pixel.
  unsigned part = firstPart(delay);
  writeImage(px0, py0, px1, py1, part);
  delay -= part;
  shown_ = pending_;
  anyWritten_ = true;
  while (delay > 0) {
    part = firstPart(delay);
    writeImage(0, 0, 1, 1, part);
    delay -= part;
  }
}

void GifRecording::writeImage(int x0, int y0, int x1, int y1, unsigned delay) {
  if (gif_ == nullptr || error_) return;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(delay);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                GIF_OK &&
            EGifPutImageDesc(gif_, x0, y0, x1 - x0, y1 - y0, false, nullptr) == GIF_OK;
  for (int y = y0; ok && y < y1; ++y) {
    pictureRow(pending_, aspect_, y, x0, x1, row_.data());
    ok = EGifPutLine(gif_, row_.data(), x1 - x0) == GIF_OK;
  }
  if (!ok) failed(GifErrorString(gif_->Error));
  ++frames_;
}

std::optional<std::string> GifRecording::finish() {
  if (gif_ == nullptr) return error_;
  if (hasPending_) writePending();
  int error = 0;
  if (EGifCloseFile(gif_, &error) != GIF_OK) failed(GifErrorString(error));
  gif_ = nullptr;
  if (error_) {
    file_.abandon();
    return error_;
  }
  return file_.commit(replace_);
}

void GifRecording::abandon() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }
  file_.abandon();
}

}  // namespace torvel::platform
