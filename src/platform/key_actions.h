// SPDX-License-Identifier: MIT
// What a key press does in a backend with a keyboard, once the key table has mapped it: the
// one rule for the window and the browser page alike.
//
// A key is queued for the program; Ctrl+Break asks the program to stop; Alt+Enter, Ctrl+F5
// and Ctrl+Alt+F5 or Ctrl+F6 are the backend's own. Pause holds the program, once the pages
// are on view, until the next key that ends a pause (platform/key_map.h, endsPause); that key
// is used up, as a PC's keyboard handler does, text and all, and only Ctrl+Break still acts.
// How a backend holds the program while paused, and what it shows meanwhile, is its own.
#pragma once

#include "platform/hotkeys.h"
#include "platform/key_map.h"
#include "platform/platform.h"

namespace torvel::platform {

// The backend's side of the key actions.
class KeyActionTarget {
 public:
  virtual ~KeyActionTarget() = default;
  virtual void queueKey(Key key) = 0;
  // Ctrl+Break.
  virtual void stopKey() = 0;
  virtual void toggleFullscreen() = 0;
  // Ctrl+F5, or Ctrl+Alt+F5 and Ctrl+F6; a backend that records nothing ignores the second.
  virtual void hotkey(Hotkey key) = 0;
  // Whether Pause holds the program now, and whether it can (the pages are on view).
  virtual bool paused() const = 0;
  virtual bool canPause() const = 0;
  // Called only when the state changes.
  virtual void setPaused(bool paused) = 0;
};

// Does what a key press asks for. Returns false when the press was used up ending a pause: the
// text it types must be dropped as well (the translator already drops it).
bool handleKeyDown(KeyTranslator& translator, const KeyPress& press, bool repeat,
                   KeyActionTarget& target);

}  // namespace torvel::platform
