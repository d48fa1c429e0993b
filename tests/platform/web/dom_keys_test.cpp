// SPDX-License-Identifier: MIT
#include "platform/web/dom_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvel::platform::web {
namespace {

using Kind = KeyAction::Kind;

// One row of the table. The event goes through domKeyPress and keyDown, whose result must equal
// action, then its key string goes through domKeyText and text, which must give typed. Both checks
// run for each row, so a row that queues a key also shows, by its empty typed list, that the press
// is not counted a second time as text.
struct DomCase {
  const char* name;
  DomKeyEvent event;
  KeyAction action;
  std::vector<Key> typed;  // the keys of the text the press types, after the action
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in DomCase's namespace;
// otherwise a failure would not print the row's name.
void PrintTo(const DomCase& c, std::ostream* os) {
  *os << c.name;
}

DomKeyEvent ev(std::string_view code, std::string_view key) {
  return {code, key};
}
// The modifier helpers change a copy and return it, so they nest: alt(ctrl(e)) carries both flags.
DomKeyEvent ctrl(DomKeyEvent e) {
  e.ctrl = true;
  return e;
}
DomKeyEvent alt(DomKeyEvent e) {
  e.alt = true;
  return e;
}
// With all three flags set, altGraph has to outweigh the other two: AltGr+F5 must queue scan 63
// like a bare F5, while Ctrl+Alt+F5 toggles recording.
DomKeyEvent altGr(DomKeyEvent e) {
  e.altGraph = true;
  e.ctrl = true;  // as Windows reports it
  e.alt = true;
  return e;
}
DomKeyEvent numLock(DomKeyEvent e) {
  e.numLock = true;
  return e;
}
DomKeyEvent shift(DomKeyEvent e) {
  e.shift = true;
  return e;
}
// A character key has its code and scan 0, such as Enter with 13; an extended key has code 0 and
// its scan code, such as the up arrow with 0 and 72.
KeyAction queued(std::uint8_t code, std::uint8_t scan = 0) {
  return {Kind::key, Key{code, scan}, true};
}
const KeyAction kText{Kind::none, {}, false};
// Differs from kText only in the last member. Ctrl+1 shows the effect: its key string "1" is a
// single character, yet text must return nothing after the press.
const KeyAction kNothing{Kind::none, {}, true};

class DomKeys : public ::testing::TestWithParam<DomCase> {};

// The whole path of a key event: the press through the shared table, then its text.
TEST_P(DomKeys, GiveTheWindowsKeys) {
  const DomCase& c = GetParam();
  // A fresh translator for each row, because what text returns depends on the press before it.
  KeyTranslator translator;
  EXPECT_EQ(translator.keyDown(domKeyPress(c.event), false), c.action);
  EXPECT_EQ(translator.text(domKeyText(c.event.key)), c.typed);
}

// The name given to each row becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. Ctrl with a letter gives its place in the alphabet, so c gives
// 3. F1 to F10 run from scan 59 to 68, but F12 is 134 and does not continue that run.
INSTANTIATE_TEST_SUITE_P(
    Table, DomKeys,
    ::testing::Values(
        DomCase{"Letter", ev("KeyA", "a"), kText, {Key{'a', 0}}},
        DomCase{"ShiftLetter", shift(ev("KeyA", "A")), kText, {Key{'A', 0}}},
        DomCase{"Digit", ev("Digit5", "5"), kText, {Key{'5', 0}}},
        DomCase{"Space", ev("Space", " "), kText, {Key{' ', 0}}},
        DomCase{"UpperHalf", ev("Quote", "\xc3\xa9"), kText, {Key{130, 0}}},    // é
        DomCase{"NoCodePageCharacter", ev("KeyE", "\xe2\x82\xac"), kText, {}},  // €
        DomCase{"DeadKey", ev("BracketLeft", "Dead"), kText, {}},
        DomCase{"Enter", ev("Enter", "Enter"), queued(13), {}},
        DomCase{"KeypadEnter", ev("NumpadEnter", "Enter"), queued(13), {}},
        DomCase{"Backspace", ev("Backspace", "Backspace"), queued(8), {}},
        DomCase{"Tab", ev("Tab", "Tab"), queued(9), {}},
        DomCase{"Escape", ev("Escape", "Escape"), queued(27), {}},
        DomCase{"Up", ev("ArrowUp", "ArrowUp"), queued(0, 72), {}},
        DomCase{"PageDown", ev("PageDown", "PageDown"), queued(0, 81), {}},
        DomCase{"Delete", ev("Delete", "Delete"), queued(0, 83), {}},
        DomCase{"F1", ev("F1", "F1"), queued(0, 59), {}},
        DomCase{"F10", ev("F10", "F10"), queued(0, 68), {}},
        DomCase{"F12", ev("F12", "F12"), queued(0, 134), {}},
        DomCase{"KeypadHomeNumLockOff", ev("Numpad7", "Home"), queued(0, 71), {}},
        DomCase{"KeypadDigitNumLockOn", numLock(ev("Numpad7", "7")), kText, {Key{'7', 0}}},
        DomCase{"CtrlLetter", ctrl(ev("KeyC", "c")), queued(3), {}},
        // A Cyrillic layout: the key's US letter makes the Ctrl key.
        DomCase{"CtrlLetterOtherLayout", ctrl(ev("KeyC", "\xd1\x81")), queued(3), {}},
        // An AZERTY layout: the layout's letter counts.
        DomCase{"CtrlLetterAzerty", ctrl(ev("KeyQ", "a")), queued(1), {}},
        DomCase{"AltLetter", alt(ev("KeyX", "x")), queued(0, 45), {}},
        DomCase{"AltGrTypesText", altGr(ev("KeyQ", "@")), kText, {Key{'@', 0}}},
        DomCase{"CtrlDigitTypesNothing", ctrl(ev("Digit1", "1")), kNothing, {}},
        DomCase{"CtrlBreak", ctrl(ev("Pause", "Pause")), KeyAction{Kind::stop, {}, true}, {}},
        DomCase{
            "CtrlBreakAsCancel", ctrl(ev("Pause", "Cancel")), KeyAction{Kind::stop, {}, true}, {}},
        DomCase{"Pause", ev("Pause", "Pause"), KeyAction{Kind::pause, {}, true}, {}},
        DomCase{"CtrlShiftPauseDoesNothing", shift(ctrl(ev("Pause", "Pause"))), kNothing, {}},
        DomCase{"Screenshot", ctrl(ev("F5", "F5")), KeyAction{Kind::screenshot, {}, true}, {}},
        DomCase{"RecordingCtrlAltF5",
                alt(ctrl(ev("F5", "F5"))),
                KeyAction{Kind::toggleRecording, {}, true},
                {}},
        DomCase{"RecordingCtrlF6",
                ctrl(ev("F6", "F6")),
                KeyAction{Kind::toggleRecording, {}, true},
                {}},
        DomCase{"AltGrF5IsF5", altGr(ev("F5", "F5")), queued(0, 63), {}},
        DomCase{"AltEnter",
                alt(ev("Enter", "Enter")),
                KeyAction{Kind::toggleFullscreen, {}, true},
                {}}),
    [](const ::testing::TestParamInfo<DomCase>& param) { return std::string(param.param.name); });

TEST(DomKeys, AltEnterRepeatsDoNotToggleAgain) {
  KeyTranslator translator;
  const KeyPress press = domKeyPress(alt(ev("Enter", "Enter")));
  EXPECT_EQ(translator.keyDown(press, false).kind, Kind::toggleFullscreen);
  // A held Alt+Enter sends repeats, and acting on them would flip the screen back and forth.
  EXPECT_EQ(translator.keyDown(press, true).kind, Kind::none);
}

TEST(DomKeys, WhatEndsAPause) {
  for (const DomKeyEvent& e : {ev("KeyA", "a"), ev("Enter", "Enter"), ev("F1", "F1"),
                               ctrl(ev("Pause", "Pause")), ev("Digit1", "1"), ev("Space", " ")}) {
    EXPECT_TRUE(endsPause(domKeyPress(e))) << e.code;
  }
  // Modifiers arrive as presses of their own, so if Control alone ended a pause, Ctrl+Pause could
  // never be completed during one.
  for (const DomKeyEvent& e :
       {ev("ShiftLeft", "Shift"), ev("ControlRight", "Control"), ev("AltLeft", "Alt"),
        ev("MetaLeft", "Meta"), ev("CapsLock", "CapsLock"), ev("Pause", "Pause"),
        alt(ev("Enter", "Enter")), ctrl(ev("F5", "F5")), ctrl(ev("F6", "F6"))}) {
    EXPECT_FALSE(endsPause(domKeyPress(e))) << e.code;
  }
}

TEST(DomKeys, TheWindowsKeysIgnoreRepeats) {
  KeyTranslator translator;
  for (const DomKeyEvent& e : {ev("Pause", "Pause"), ctrl(ev("F5", "F5"))}) {
    // Only a first press that does something makes the repeat check below meaningful; the table
    // checks which action it is.
    EXPECT_NE(translator.keyDown(domKeyPress(e), false).kind, Kind::none) << e.code;
    EXPECT_EQ(translator.keyDown(domKeyPress(e), true).kind, Kind::none) << e.code;
  }
}

TEST(DomKeys, AUsedUpPressTypesNothing) {
  KeyTranslator translator;
  translator.keyDown(domKeyPress(ev("KeyA", "a")), false);
  translator.useUpText();
  EXPECT_TRUE(translator.text("a").empty());
  translator.keyUp();
  // Releasing the key lifts the block that useUpText set, so the same text passes again without
  // another keyDown.
  EXPECT_EQ(translator.text("a"), (std::vector<Key>{Key{'a', 0}}));
}

TEST(DomKeys, OnlyOneCharacterIsText) {
  EXPECT_EQ(domKeyText("a"), "a");
  // Characters are counted, not bytes: this one takes two bytes in UTF-8 and still passes whole,
  // while a key name such as "Enter" gives an empty result.
  EXPECT_EQ(domKeyText("\xc3\xa9"), "\xc3\xa9");
  EXPECT_EQ(domKeyText("Enter"), "");
  EXPECT_EQ(domKeyText("Unidentified"), "");
  EXPECT_EQ(domKeyText(""), "");
}

}  // namespace
}  // namespace torvel::platform::web
