// SPDX-License-Identifier: MIT
// The keys a window keeps for itself to make pictures of what is on view: a screenshot
// (Ctrl+F5) and an animated recording started and stopped by Ctrl+Alt+F5 or Ctrl+F6. The
// window never delivers them to the program; it hands them to a HotkeyHandler, which writes
// the files, and asks it whether a recording runs so that its title can say so.
#pragma once

#include "platform/page.h"

namespace torvel::platform {

enum class Hotkey { screenshot, toggleRecording };

class HotkeyHandler {
 public:
  virtual ~HotkeyHandler() = default;
  // One of the keys was pressed; `shown` is the page on view at that moment.
  virtual void hotkey(Hotkey key, const Page& shown) = 0;
  // True while a recording started by the keys runs.
  virtual bool recording() const = 0;
};

}  // namespace torvel::platform
