// SPDX-License-Identifier: MIT
#include "platform/key_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvel::platform {
namespace {

// A backend that notes what it is asked to do, in order.
class NotingTarget : public KeyActionTarget {
 public:
  // The test sets this before the press, and setPaused() changes it, so afterwards it shows the
  // state the press left behind.
  bool paused_ = false;
  bool showing_ = true;
  // One entry for each action in the order it happened, so comparing the whole list also catches
  // extra actions and a wrong order.
  std::vector<std::string> done;

  void queueKey(Key key) override {
    done.push_back("key " + std::to_string(key.code) + "/" + std::to_string(key.scan));
  }
  void stopKey() override { done.push_back("stop"); }
  void toggleFullscreen() override { done.push_back("fullscreen"); }
  void hotkey(Hotkey key) override {
    done.push_back(key == Hotkey::screenshot ? "screenshot" : "recording");
  }
  bool paused() const override { return paused_; }
  // While this is false a Pause press must do nothing: the case PauseWaitsForThePages expects an
  // empty list and no pause.
  bool canPause() const override { return showing_; }
  void setPaused(bool paused) override {
    done.push_back(paused ? "pause" : "resume");
    paused_ = paused;
  }
};

// The fields are the key's name, its letter counted from 0 for A, or -1 for none, and the
// modifiers. A character key has the name other.
constexpr KeyPress kLetterA{KeyName::other, 0, 0};
constexpr KeyPress kShift{KeyName::modifier, -1, mod::shift};
constexpr KeyPress kPause{KeyName::pause, -1, 0};
// The same key as kPause. Only the Ctrl modifier turns a pause into a stop.
constexpr KeyPress kCtrlBreak{KeyName::pause, -1, mod::ctrl};
constexpr KeyPress kAltEnter{KeyName::enter, -1, mod::leftAlt};
constexpr KeyPress kCtrlF5{KeyName::f5, -1, mod::ctrl};
constexpr KeyPress kCtrlF6{KeyName::f6, -1, mod::ctrl};
constexpr KeyPress kEscape{KeyName::escape, -1, 0};

struct ActionCase {
  const char* name;
  KeyPress press;
  bool paused;   // before the press
  bool showing;  // the pages are on view
  std::vector<std::string> done;
  bool pausedAfter;
  bool usedUp;  // the press only ended a pause
};

// Found by GoogleTest through the argument's namespace, so a failure shows the case name instead
// of the raw bytes of the struct.
void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyActions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(KeyActions, DoWhatThePressAsksFor) {
  const ActionCase& c = GetParam();
  NotingTarget target;
  target.paused_ = c.paused;
  target.showing_ = c.showing;
  KeyTranslator translator;
  // The false says that this is a first press and not a repeat. The translator is new for each
  // case, so no state carries over from another press.
  const bool acted = handleKeyDown(translator, c.press, false, target);
  EXPECT_EQ(target.done, c.done);
  EXPECT_EQ(target.paused_, c.pausedAfter);
  // The result is false whenever the press ended a pause, even for Ctrl+Break, which goes on to
  // stop the program.
  EXPECT_EQ(acted, !c.usedUp);
  // The text of a press that ended a pause is used up with it.
  if (c.usedUp) {
    EXPECT_TRUE(translator.text("a").empty());
  }
}

// The names become part of the test names, so they must be unique and hold no spaces. In
// AKeyEndsAPauseAndIsUsedUp, Escape while paused gives only "resume"; "key 27/0" is missing
// because the key is not queued as well.
INSTANTIATE_TEST_SUITE_P(
    Presses, KeyActions,
    ::testing::Values(
        ActionCase{"KeyIsQueued", kEscape, false, true, {"key 27/0"}, false, false},
        ActionCase{"CtrlBreakStops", kCtrlBreak, false, true, {"stop"}, false, false},
        ActionCase{
            "AltEnterTogglesFullScreen", kAltEnter, false, true, {"fullscreen"}, false, false},
        ActionCase{"CtrlF5TakesAScreenshot", kCtrlF5, false, true, {"screenshot"}, false, false},
        ActionCase{"CtrlF6TogglesTheRecording", kCtrlF6, false, true, {"recording"}, false, false},
        ActionCase{"PauseHoldsTheProgram", kPause, false, true, {"pause"}, true, false},
        ActionCase{"PauseWaitsForThePages", kPause, false, false, {}, false, false},
        ActionCase{"PauseWhilePausedChangesNothing", kPause, true, true, {}, true, false},
        ActionCase{"AKeyEndsAPauseAndIsUsedUp", kEscape, true, true, {"resume"}, false, true},
        ActionCase{"ACharacterKeyEndsAPause", kLetterA, true, true, {"resume"}, false, true},
        ActionCase{"CtrlBreakEndsAPauseAndStillStops",
                   kCtrlBreak,
                   true,
                   true,
                   {"resume", "stop"},
                   false,
                   true},
        ActionCase{"AModifierLeavesThePause", kShift, true, true, {}, true, false},
        ActionCase{
            "TheWindowsKeysActWhilePaused", kCtrlF5, true, true, {"screenshot"}, true, false}),
    [](const ::testing::TestParamInfo<ActionCase>& param) { return param.param.name; });

}  // namespace
}  // namespace torvel::platform
