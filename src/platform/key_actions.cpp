// SPDX-License-Identifier: MIT
#include "platform/key_actions.h"

namespace torvel::platform {

// Translates the press before looking at the pause, since keyDown sets the text state anew each
// time; a press that ends a pause then overrides that state and queues no key.
bool handleKeyDown(KeyTranslator& translator, const KeyPress& press, bool repeat,
                   KeyActionTarget& target) {
  const KeyAction action = translator.keyDown(press, repeat);
  if (target.paused() && endsPause(press)) {
    target.setPaused(false);
    // Has to follow keyDown, which lets a plain letter's text through: otherwise pressing A to
    // resume would also type it.
    translator.useUpText();
    if (action.kind == KeyAction::Kind::stop) target.stopKey();
    return false;
  }
  switch (action.kind) {
    case KeyAction::Kind::key:
      target.queueKey(action.key);
      break;
    case KeyAction::Kind::stop:
      target.stopKey();
      break;
    case KeyAction::Kind::toggleFullscreen:
      target.toggleFullscreen();
      break;
    case KeyAction::Kind::pause:
      // Pause itself never ends a pause, so a second press gets here and changes nothing.
      if (!target.paused() && target.canPause()) target.setPaused(true);
      break;
    case KeyAction::Kind::screenshot:
      target.hotkey(Hotkey::screenshot);
      break;
    case KeyAction::Kind::toggleRecording:
      target.hotkey(Hotkey::toggleRecording);
      break;
    case KeyAction::Kind::none:
      break;
  }
  return true;
}

}  // namespace torvel::platform
