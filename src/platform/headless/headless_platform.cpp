#include "platform/headless/headless_platform.h"

#include <utility>
#include <variant>

#include "platform/headless/interrupts.h"
#ifdef TORVEL_HAVE_PNG
#include "platform/png.h"
#endif

namespace torvel::platform {

HeadlessPlatform::HeadlessPlatform(KeyScript script, std::optional<CaptureRequest> capture)
    : script_(std::move(script)), capture_(std::move(capture)) {}

HeadlessPlatform::HeadlessPlatform(std::optional<KeyScript> script,
                                   std::optional<CaptureRequest> capture,
                                   std::unique_ptr<Platform> display)
    : display_(std::move(display)),
      keysFromDisplay_(!script.has_value()),
      script_(script ? std::move(*script) : KeyScript{}),
      capture_(std::move(capture)) {}

void HeadlessPlatform::open(const PageSet& pages) {
  pages_ = &pages;
  if (display_) {
    display_->setStopFlag(stopFlag());
    display_->open(pages);
  }
}

void HeadlessPlatform::refresh() {
  if (display_) display_->refresh();
}

void HeadlessPlatform::discardKeys() {
  queue_.clear();
  if (display_) display_->discardKeys();
}

void HeadlessPlatform::beep() {
  ++beeps_;
  if (display_) display_->beep();
}

// Everything up to the next wait goes into the queue at once, as a person types ahead of a
// busy program; a Ctrl+Break on the way is pressed at that moment.
void HeadlessPlatform::typeAhead() {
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

std::optional<Key> HeadlessPlatform::pollKey() {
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
  endRun();
}

Key HeadlessPlatform::waitKey() {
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
  if (queue_.empty()) endRun();
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

// A signal noted since the last look ends the session as the shell expects (128 + signal).
void HeadlessPlatform::checkInterrupts() {
  if (const int signal = interruptReceived(); signal != 0) throw SessionEnd{128 + signal};
}

void HeadlessPlatform::endRun() {
  ended_ = true;
  throw SessionEnd{0};
}

void HeadlessPlatform::close() {
  if (closed_) return;
  closed_ = true;
  if (display_) display_->close();
  if (!capture_) return;
  if (pages_ == nullptr) {
    captureError_ = "cannot write " + capture_->path + ": the display was never opened";
    return;
  }
  const Page& page = capture_->page == CapturedPage::page0   ? pages_->page[0]
                     : capture_->page == CapturedPage::page1 ? pages_->page[1]
                                                             : pages_->shown();
#ifdef TORVEL_HAVE_PNG
  captureError_ = writePagePng(page, capture_->path);
#else
  (void)page;
  captureError_ = "cannot write " + capture_->path + ": this build writes no pictures";
#endif
}

}  // namespace torvel::platform
