// SPDX-License-Identifier: MIT
// The keys a window keeps for itself to make pictures of what is on view: a screenshot
// (Ctrl+F5) and an animated recording started and stopped by Ctrl+Alt+F5 or Ctrl+F6. The
// window never delivers them to the program; it hands them to a HotkeyHandler, which writes
// the files and says what came of the key, so that the window can show it, and it asks the
// handler whether a recording runs so that its title can say so.
#pragma once

#include <string>

#include "platform/page.h"

namespace torvel::platform {

enum class Hotkey { screenshot, toggleRecording };

// What a picture key did.
struct HotkeyOutcome {
  enum class What {
    nothing,           // the key does nothing here
    saved,             // a picture was saved as `path`
    recordingStarted,  // a recording began; it is saved when it stops
    recorded,          // a recording stopped and was saved as `path`
    failed,            // nothing was saved: `problem` says why
  };
  What what = What::nothing;
  std::string path;
  // The line told on standard error, without the program's name.
  std::string problem;
};

class HotkeyHandler {
 public:
  virtual ~HotkeyHandler() = default;
  // One of the keys was pressed; `shown` is the page on view at that moment.
  virtual HotkeyOutcome hotkey(Hotkey key, const Page& shown) = 0;
  // True while a recording started by the keys runs.
  virtual bool recording() const = 0;
};

}  // namespace torvel::platform
