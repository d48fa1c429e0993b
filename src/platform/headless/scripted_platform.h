// SPDX-License-Identifier: MIT
// The scripted platform: keys from a key script, either on its own (the headless backend, a
// platform without a window) or in front of another backend such as the window, which then
// shows the pages while the script types.
//
// It runs the program as a person would who types the script: the keys up to the next wait
// are typed ahead whenever the program looks at the keyboard, a wait lasts a number of empty
// polls, and the run ends at the first look that finds nothing left to type. On its own it shows
// nothing; the pages can be written as a PNG picture when the display is given back. Beeps are
// only counted. Used for scripted runs and by the tests of everything that reads keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "output/picture.h"
#include "platform/headless/key_script.h"
#include "platform/page.h"
#include "platform/platform.h"

namespace torvel::platform {

// Which page a capture shows: one by number, or the one in view when the display is closed.
enum class CapturedPage { page0, page1, visual };

// Where to write a picture of a page when the display is given back.
struct CaptureRequest {
  std::string path;
  CapturedPage page = CapturedPage::visual;
  PictureAspect aspect = PictureAspect::square;
};

class ScriptedPlatform : public Platform {
 public:
  explicit ScriptedPlatform(KeyScript script, std::optional<CaptureRequest> capture = std::nullopt);
  // In front of `display`; keys from `script`, or from the display when there is none, and
  // from it too once the script is used up when `end` is live.
  ScriptedPlatform(std::optional<KeyScript> script, std::optional<CaptureRequest> capture,
                   std::unique_ptr<Platform> display, ScriptEnd end = ScriptEnd::stop);

  // When the script is used up, the display's keys drive the run from then on instead of the
  // end of the session (only in front of a display).
  void handOverAtEnd() { end_ = ScriptEnd::live; }

  void open(const PageSet& pages) override;
  // The oldest queued key, or none; a poll during a wait uses up one of its polls. Throws
  // SessionEnd{0} when the script is used up and the queue is empty (or, with a live end,
  // gives the display's keys from then on).
  std::optional<Key> pollKey() override;
  // The oldest queued key; an empty queue ends a pending wait at once. Throws SessionEnd{0}
  // when no key is left to give.
  Key waitKey() override;
  void refresh() override;
  void discardKeys() override;
  void beep() override;
  // Passed on to the display only when its keys drive the run: a script does not read
  // dialogues, and a window run from one must end without waiting for a person.
  StopChoice showStop(std::string_view errorLine, std::string_view explanation) override;
  // Gives the display back, then writes the capture, if one was asked for; a failure is kept
  // for captureError.
  void close() override;
  // Writes the capture without touching the display, when the display is gone and the process
  // ends without closing it (Xlib ends it with exit() when the connection is lost); does
  // nothing once the capture has been written or refused.
  void writeCapture();

  int beeps() const { return beeps_; }
  // True once the script has ended the run.
  bool ended() const { return ended_; }
  bool opened() const { return pages_ != nullptr; }
  bool closed() const { return closed_; }
  // Why the capture could not be written, if it could not.
  const std::optional<std::string>& captureError() const { return captureError_; }
  // Keys typed ahead and not yet taken.
  std::size_t queuedKeys() const { return queue_.size(); }

 private:
  void typeAhead();
  // The script is used up: the run ends, or the display's keys take over (true).
  bool handOver();
  [[noreturn]] void endRun();
  static void checkInterrupts();

  std::unique_ptr<Platform> display_;
  bool keysFromDisplay_ = false;
  ScriptEnd end_ = ScriptEnd::stop;
  KeyScript script_;
  std::size_t next_ = 0;        // the first item not yet typed
  std::uint32_t waitLeft_ = 0;  // polls still owed to the wait at next_, once it is reached
  std::deque<Key> queue_;
  std::optional<CaptureRequest> capture_;
  std::optional<std::string> captureError_;
  const PageSet* pages_ = nullptr;
  int beeps_ = 0;
  bool ended_ = false;
  bool closed_ = false;
  bool captured_ = false;
};

}  // namespace torvel::platform
