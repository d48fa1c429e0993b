// SPDX-License-Identifier: MIT
#include "platform/headless/scripted_platform.h"

#include <utility>
#include <variant>

#include "output/png.h"
#include "output/quoted.h"
#include "platform/signals.h"

namespace torvel::platform {

ScriptedPlatform::ScriptedPlatform(KeyScript script, std::optional<CaptureRequest> capture)
    : script_(std::move(script)), capture_(std::move(capture)) {}

ScriptedPlatform::ScriptedPlatform(std::optional<KeyScript> script,
                                   std::optional<CaptureRequest> capture,
                                   std::unique_ptr<Platform> display, ScriptEnd end)
    : display_(std::move(display)),
      keysFromDisplay_(!script.has_value()),
      end_(end),
      script_(script ? std::move(*script) : KeyScript{}),
      capture_(std::move(capture)) {}

void ScriptedPlatform::open(const PageSet& pages) {
  pages_ = &pages;
  if (display_) {
    display_->setStopFlag(stopFlag());
    display_->open(pages);
  }
}

void ScriptedPlatform::refresh() {
  if (display_) display_->refresh();
}

void ScriptedPlatform::discardKeys() {
  queue_.clear();
  if (display_) display_->discardKeys();
}

void ScriptedPlatform::beep() {
  ++beeps_;
  if (display_) display_->beep();
}

StopChoice ScriptedPlatform::showStop(std::string_view errorLine, std::string_view explanation) {
  if (display_ && keysFromDisplay_) return display_->showStop(errorLine, explanation);
  return StopChoice::quit;
}

// Everything up to the next wait goes into the queue at once, as a person types ahead of a
// busy program; a Ctrl+Break on the way is pressed at that moment.
void ScriptedPlatform::typeAhead() {
  while (next_ < script_.size()) {
    const ScriptItem& item = script_[next_];
    if (const auto* wait = std::get_if<Wait>(&item)) {
      if (wait->polls > 0) {
        if (waitLeft_ == 0) waitLeft_ = wait->polls;
        return;
      }
    } else if (const auto* key = std::get_if<Key>(&item)) {
      queue_.push_back(*key);
    } else {
      requestStop();
    }
    ++next_;
  }
}

std::optional<Key> ScriptedPlatform::pollKey() {
  if (display_) {
    // The display paces the step and notices a closed window; its keys count only when no
    // script drives the run.
    const std::optional<Key> typed = display_->pollKey();
    if (keysFromDisplay_) return typed;
  }
  checkInterrupts();
  if (ended_) endRun();
  typeAhead();
  if (!queue_.empty()) {
    const Key key = queue_.front();
    queue_.pop_front();
    return key;
  }
  if (next_ < script_.size()) {  // standing at a wait
    if (--waitLeft_ == 0) ++next_;
    if (next_ < script_.size()) return std::nullopt;
  }
  if (handOver()) return std::nullopt;  // the display's keys count from the next look
  endRun();
}

Key ScriptedPlatform::waitKey() {
  if (keysFromDisplay_) return display_->waitKey();
  checkInterrupts();
  if (ended_) endRun();
  typeAhead();
  // Nobody waits at a prompt for a pause to pass: the next keys come at once.
  while (queue_.empty() && next_ < script_.size()) {
    waitLeft_ = 0;
    ++next_;
    typeAhead();
  }
  if (queue_.empty()) {
    if (handOver()) return display_->waitKey();
    endRun();
  }
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

// A signal noted since the last look ends the session as the shell expects (128 + signal).
void ScriptedPlatform::checkInterrupts() {
  if (const int signal = takeEndingSignal(); signal != 0) throw SessionEnd{128 + signal};
}

bool ScriptedPlatform::handOver() {
  if (end_ != ScriptEnd::live || !display_) return false;
  keysFromDisplay_ = true;
  return true;
}

void ScriptedPlatform::endRun() {
  ended_ = true;
  throw SessionEnd{0};
}

void ScriptedPlatform::close() {
  if (closed_) return;
  closed_ = true;
  if (display_) display_->close();
  writeCapture();
}

void ScriptedPlatform::writeCapture() {
  if (!capture_ || captured_) return;
  captured_ = true;
  if (pages_ == nullptr) {
    captureError_ = cannotWrite(capture_->path, "the display was never opened");
    return;
  }
  const Page& page = capture_->page == CapturedPage::page0   ? pages_->page[0]
                     : capture_->page == CapturedPage::page1 ? pages_->page[1]
                                                             : pages_->shown();
  captureError_ = writePagePng(page, capture_->path, capture_->aspect);
}

}  // namespace torvel::platform
