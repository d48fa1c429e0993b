// SPDX-License-Identifier: MIT
#include "platform/sdl/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvel::platform::sdl {
namespace {

using Kind = KeyAction::Kind;

// A key-down event's keysym, as SDL reports it.
struct SdlKey {
  // The defaults let a case name only what matters to it. With the scancode unknown, the keycode
  // alone has to identify the key.
  SDL_Keycode sym = SDLK_UNKNOWN;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  Uint16 mod = KMOD_NONE;
};

// The tests below go through this conversion, so they cover SDL's side and the shared table
// together.
KeyPress pressOf(const SdlKey& k) {
  return sdlKeyPress(k.sym, k.scancode, k.mod);
}

// An action that queues a key. The true means that text following the press is dropped; otherwise
// a system that still sends text for Alt+X would deliver the key twice.
KeyAction queued(std::uint8_t code, std::uint8_t scan = 0) {
  return {Kind::key, Key{code, scan}, true};
}
// An action that queues nothing. With false the character is still to come as text, as for a plain
// letter; with true the press is dead and its text is dropped too, as for Ctrl+1.
KeyAction nothing(bool swallowText) {
  return {Kind::none, {}, swallowText};
}

struct KeyDownCase {
  const char* name;
  SdlKey key;
  KeyAction expected;
};

// Makes a failure print the case name rather than the bytes of the struct.
void PrintTo(const KeyDownCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyDownMapping : public ::testing::TestWithParam<KeyDownCase> {};

// The whole path of a key-down event: SDL's keysym, then the shared table.
TEST_P(KeyDownMapping, GivesTheQueueKey) {
  const KeyDownCase& c = GetParam();
  const KeyAction action = mapKeyDown(pressOf(c.key));
  // Compared field by field, with the kind as a number, so a failure names the part that differs
  // and prints a readable value.
  EXPECT_EQ(static_cast<int>(action.kind), static_cast<int>(c.expected.kind));
  EXPECT_EQ(action.key.code, c.expected.key.code);
  EXPECT_EQ(action.key.scan, c.expected.key.scan);
  EXPECT_EQ(action.swallowText, c.expected.swallowText);
}

// Supplies the last part of the test name, so the case names must be unique and made of letters,
// digits or underscores.
std::string caseName(const ::testing::TestParamInfo<KeyDownCase>& info) {
  return info.param.name;
}

// A key known by its keycode alone. Cases that depend on where the key sits write out the whole
// SdlKey instead.
SdlKey key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return {sym, SDL_SCANCODE_UNKNOWN, mod};
}
// SDL forms the keycodes of keypad keys from their scancodes, so this gives the same pair as
// SDLK_KP_8 with SDL_SCANCODE_KP_8.
SdlKey keypad(SDL_Scancode scancode, Uint16 mod) {
  return {SDL_SCANCODE_TO_KEYCODE(scancode), scancode, mod};
}

// SDL's keysym in the shared table's terms: which key, the letter it stands for, the modifiers.
TEST(SdlKeyPress, NamesTheKeyItsLetterAndTheModifiers) {
  struct Case {
    const char* name;
    SdlKey key;
    KeyName keyName;
    // The letter counted from 0 for A to 25 for Z, or -1 when the key stands for no letter.
    int letter;
    unsigned mods;
  };
  // The keycode is asked first and the scancode second. Keycode A at the place of Q gives 0, not
  // 16. The Cyrillic keycode 0x0441 is no Latin letter, so its place C gives 2. In the same way
  // SDLK_HOME on the place of keypad 7 is Home, and Pause is known by either code.
  const Case cases[] = {
      {"a letter", {SDLK_a, SDL_SCANCODE_A, KMOD_NONE}, KeyName::other, 0, 0},
      {"Z", {SDLK_z, SDL_SCANCODE_Z, KMOD_NONE}, KeyName::other, 25, 0},
      // AZERTY: the layout's letter, not the place's.
      {"A where Q is", {SDLK_a, SDL_SCANCODE_Q, KMOD_NONE}, KeyName::other, 0, 0},
      // Cyrillic: the place's US letter.
      {"Cyrillic es", {0x0441, SDL_SCANCODE_C, KMOD_NONE}, KeyName::other, 2, 0},
      {"a digit", {SDLK_1, SDL_SCANCODE_1, KMOD_NONE}, KeyName::other, -1, 0},
      {"Enter", {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE}, KeyName::enter, -1, 0},
      {"the other Enter", {SDLK_RETURN2, SDL_SCANCODE_RETURN2, KMOD_NONE}, KeyName::enter, -1, 0},
      {"keypad Enter",
       {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE},
       KeyName::keypadEnter,
       -1,
       0},
      {"Escape", {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE}, KeyName::escape, -1, 0},
      {"F12", {SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE}, KeyName::f12, -1, 0},
      {"Delete", {SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE}, KeyName::del, -1, 0},
      {"Pause", {SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE}, KeyName::pause, -1, 0},
      {"Pause by its place", {SDLK_UNKNOWN, SDL_SCANCODE_PAUSE, KMOD_NONE}, KeyName::pause, -1, 0},
      {"Pause by its keycode",
       {SDLK_PAUSE, SDL_SCANCODE_UNKNOWN, KMOD_NONE},
       KeyName::pause,
       -1,
       0},
      {"keypad 7", {SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE}, KeyName::keypad7, -1, 0},
      {"keypad 5", {SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM}, KeyName::keypad5, -1, mod::numLock},
      {"keypad point",
       {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE},
       KeyName::keypadPeriod,
       -1,
       0},
      {"keypad Home by its keycode",
       {SDLK_HOME, SDL_SCANCODE_KP_7, KMOD_NONE},
       KeyName::home,
       -1,
       0},
      {"keypad plus", {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE}, KeyName::other, -1, 0},
      {"left Shift",
       {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
       KeyName::modifier,
       -1,
       mod::shift},
      {"right Alt",
       {SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT},
       KeyName::modifier,
       -1,
       mod::rightAlt},
      {"AltGr", {SDLK_MODE, SDL_SCANCODE_MODE, KMOD_MODE}, KeyName::modifier, -1, mod::altGr},
      {"the Windows key", {SDLK_RGUI, SDL_SCANCODE_RGUI, KMOD_RGUI}, KeyName::modifier, -1, 0},
      {"Caps Lock", {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS}, KeyName::modifier, -1, 0},
      {"Num Lock",
       {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM},
       KeyName::modifier,
       -1,
       mod::numLock},
      {"Scroll Lock",
       {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_SCROLL},
       KeyName::modifier,
       -1,
       0},
      // A keypad key the layout made Shift: the cursor key with Num Lock off, Shift with it on.
      {"keypad Shift, Num Lock off",
       {SDLK_LSHIFT, SDL_SCANCODE_KP_8, KMOD_NONE},
       KeyName::keypad8,
       -1,
       0},
      {"keypad Shift, Num Lock on",
       {SDLK_LSHIFT, SDL_SCANCODE_KP_8, KMOD_NUM},
       KeyName::modifier,
       -1,
       mod::numLock},
      {"keypad 5 made Caps Lock",
       {SDLK_CAPSLOCK, SDL_SCANCODE_KP_5, KMOD_NONE},
       KeyName::modifier,
       -1,
       0},
      // The modifiers, either hand.
      {"Shift", {SDLK_a, SDL_SCANCODE_A, KMOD_RSHIFT}, KeyName::other, 0, mod::shift},
      {"Ctrl", {SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL}, KeyName::other, 0, mod::ctrl},
      {"right Ctrl", {SDLK_a, SDL_SCANCODE_A, KMOD_RCTRL}, KeyName::other, 0, mod::ctrl},
      {"left Alt", {SDLK_a, SDL_SCANCODE_A, KMOD_LALT}, KeyName::other, 0, mod::leftAlt},
      {"Ctrl with right Alt",
       {SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT},
       KeyName::other,
       16,
       mod::ctrl | mod::rightAlt},
      {"all at once",
       {SDLK_UP, SDL_SCANCODE_UP,
        KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT | KMOD_RALT | KMOD_MODE | KMOD_NUM | KMOD_CAPS |
            KMOD_GUI | KMOD_SCROLL},
       KeyName::up,
       -1,
       mod::shift | mod::ctrl | mod::leftAlt | mod::rightAlt | mod::altGr | mod::numLock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyPress press = pressOf(c.key);
    EXPECT_EQ(static_cast<int>(press.name), static_cast<int>(c.keyName));
    EXPECT_EQ(press.letter, c.letter);
    // An exact comparison, so it also proves what is left out: Caps Lock, Scroll Lock and the
    // Windows key add nothing to the modifiers, as the case with all of them at once shows.
    EXPECT_EQ(press.mods, c.mods);
  }
}

// These keys have code 0 and are told apart by the scan alone. The function keys run from 59 to 68
// for F1 to F10 and then jump to 133 and 134, so F11 and F12 cannot be reached by counting on. Num
// Lock does not affect the separate Home key.
INSTANTIATE_TEST_SUITE_P(
    KeysWithoutCharacter, KeyDownMapping,
    ::testing::Values(KeyDownCase{"Up", key(SDLK_UP), queued(0, 72)},
                      KeyDownCase{"Down", key(SDLK_DOWN), queued(0, 80)},
                      KeyDownCase{"Left", key(SDLK_LEFT), queued(0, 75)},
                      KeyDownCase{"Right", key(SDLK_RIGHT), queued(0, 77)},
                      KeyDownCase{"Home", key(SDLK_HOME), queued(0, 71)},
                      KeyDownCase{"End", key(SDLK_END), queued(0, 79)},
                      KeyDownCase{"PageUp", key(SDLK_PAGEUP), queued(0, 73)},
                      KeyDownCase{"PageDown", key(SDLK_PAGEDOWN), queued(0, 81)},
                      KeyDownCase{"Insert", key(SDLK_INSERT), queued(0, 82)},
                      KeyDownCase{"Delete", key(SDLK_DELETE), queued(0, 83)},
                      KeyDownCase{"F1", key(SDLK_F1), queued(0, 59)},
                      KeyDownCase{"F2", key(SDLK_F2), queued(0, 60)},
                      KeyDownCase{"F3", key(SDLK_F3), queued(0, 61)},
                      KeyDownCase{"F4", key(SDLK_F4), queued(0, 62)},
                      KeyDownCase{"F5", key(SDLK_F5), queued(0, 63)},
                      KeyDownCase{"F6", key(SDLK_F6), queued(0, 64)},
                      KeyDownCase{"F7", key(SDLK_F7), queued(0, 65)},
                      KeyDownCase{"F8", key(SDLK_F8), queued(0, 66)},
                      KeyDownCase{"F9", key(SDLK_F9), queued(0, 67)},
                      KeyDownCase{"F10", key(SDLK_F10), queued(0, 68)},
                      KeyDownCase{"F11", key(SDLK_F11), queued(0, 133)},
                      KeyDownCase{"F12", key(SDLK_F12), queued(0, 134)},
                      // Modifiers do not change these keys.
                      KeyDownCase{"ShiftUp", key(SDLK_UP, KMOD_LSHIFT), queued(0, 72)},
                      KeyDownCase{"CtrlLeft", key(SDLK_LEFT, KMOD_LCTRL), queued(0, 75)},
                      KeyDownCase{"AltF1", key(SDLK_F1, KMOD_LALT), queued(0, 59)},
                      KeyDownCase{"NumLockHome", key(SDLK_HOME, KMOD_NUM), queued(0, 71)}),
    caseName);

// These keys are queued at key-down with their control code, and Shift on Enter or Ctrl on
// Backspace does not change it. No text is needed for them, and mapText drops control characters.
INSTANTIATE_TEST_SUITE_P(
    ControlKeys, KeyDownMapping,
    ::testing::Values(KeyDownCase{"Enter", key(SDLK_RETURN), queued(13)},
                      KeyDownCase{"KeypadEnter", key(SDLK_KP_ENTER), queued(13)},
                      KeyDownCase{"Return2", key(SDLK_RETURN2), queued(13)},
                      KeyDownCase{"Backspace", key(SDLK_BACKSPACE), queued(8)},
                      KeyDownCase{"Tab", key(SDLK_TAB), queued(9)},
                      KeyDownCase{"Escape", key(SDLK_ESCAPE), queued(27)},
                      KeyDownCase{"ShiftEnter", key(SDLK_RETURN, KMOD_RSHIFT), queued(13)},
                      KeyDownCase{"CtrlBackspace", key(SDLK_BACKSPACE, KMOD_LCTRL), queued(8)}),
    caseName);

// Num Lock decides between cursor key and digit. Keypad 8 gives scan 72 with it off, and with it
// on nothing here, because the digit follows as text. Adding Ctrl keeps the cursor key when it is
// off; when it is on, the press is treated like Ctrl with a digit, and its text is dropped.
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeyDownMapping,
    ::testing::Values(
        // Num Lock off: the keypad is a cursor block.
        KeyDownCase{"Kp8Up", keypad(SDL_SCANCODE_KP_8, KMOD_NONE), queued(0, 72)},
        KeyDownCase{"Kp2Down", keypad(SDL_SCANCODE_KP_2, KMOD_NONE), queued(0, 80)},
        KeyDownCase{"Kp4Left", keypad(SDL_SCANCODE_KP_4, KMOD_NONE), queued(0, 75)},
        KeyDownCase{"Kp6Right", keypad(SDL_SCANCODE_KP_6, KMOD_NONE), queued(0, 77)},
        KeyDownCase{"Kp7Home", keypad(SDL_SCANCODE_KP_7, KMOD_NONE), queued(0, 71)},
        KeyDownCase{"Kp1End", keypad(SDL_SCANCODE_KP_1, KMOD_NONE), queued(0, 79)},
        KeyDownCase{"Kp9PageUp", keypad(SDL_SCANCODE_KP_9, KMOD_NONE), queued(0, 73)},
        KeyDownCase{"Kp3PageDown", keypad(SDL_SCANCODE_KP_3, KMOD_NONE), queued(0, 81)},
        KeyDownCase{"Kp0Insert", keypad(SDL_SCANCODE_KP_0, KMOD_NONE), queued(0, 82)},
        KeyDownCase{"KpPeriodDelete", keypad(SDL_SCANCODE_KP_PERIOD, KMOD_NONE), queued(0, 83)},
        // Num Lock on: digits, which arrive as text.
        KeyDownCase{"Kp8Digit", keypad(SDL_SCANCODE_KP_8, KMOD_NUM), nothing(false)},
        KeyDownCase{"KpPeriodDigit", keypad(SDL_SCANCODE_KP_PERIOD, KMOD_NUM), nothing(false)},
        KeyDownCase{"Kp5", keypad(SDL_SCANCODE_KP_5, KMOD_NONE), nothing(false)},
        KeyDownCase{"KpPlus", keypad(SDL_SCANCODE_KP_PLUS, KMOD_NONE), nothing(false)},
        KeyDownCase{"CtrlKp8", keypad(SDL_SCANCODE_KP_8, KMOD_LCTRL), queued(0, 72)},
        KeyDownCase{"CtrlKp8NumLock", keypad(SDL_SCANCODE_KP_8, KMOD_LCTRL | KMOD_NUM),
                    nothing(true)}),
    caseName);

// The flag matters most here, since none of the plain keys queues anything. Ctrl+1 must drop its
// text, whereas Ctrl with right Alt and Q must keep it, or characters typed with AltGr would be
// lost where the system reports AltGr as that pair.
INSTANTIATE_TEST_SUITE_P(
    CharacterKeys, KeyDownMapping,
    ::testing::Values(
        // Their characters come from text input.
        KeyDownCase{"LetterA", key(SDLK_a), nothing(false)},
        KeyDownCase{"ShiftX", key(SDLK_x, KMOD_LSHIFT), nothing(false)},
        KeyDownCase{"Digit7", key(SDLK_7), nothing(false)},
        KeyDownCase{"Space", key(SDLK_SPACE), nothing(false)},
        KeyDownCase{"CapsLockA", key(SDLK_a, KMOD_CAPS), nothing(false)},
        // Ctrl+letter follows the layout's letter (AZERTY: A where US has Q).
        KeyDownCase{"CtrlAzertyA", {SDLK_a, SDL_SCANCODE_Q, KMOD_LCTRL}, queued(1)},
        KeyDownCase{"AltAzertyA", {SDLK_a, SDL_SCANCODE_Q, KMOD_LALT}, queued(0, 30)},
        // Ctrl or Alt with a key that has no Ctrl or Alt code: nothing, and no text either.
        KeyDownCase{"CtrlDigit", key(SDLK_1, KMOD_LCTRL), nothing(true)},
        KeyDownCase{"AltDigit", key(SDLK_1, KMOD_LALT), nothing(true)},
        KeyDownCase{"CtrlSpace", key(SDLK_SPACE, KMOD_RCTRL), nothing(true)},
        // Right Alt is AltGr: the layout's characters arrive as text.
        KeyDownCase{"AltGrQ", key(SDLK_q, KMOD_RALT), nothing(false)},
        KeyDownCase{"AltGrE", key(SDLK_e, KMOD_MODE), nothing(false)},
        KeyDownCase{"CtrlAltGrQ", key(SDLK_q, KMOD_LCTRL | KMOD_RALT), nothing(false)}),
    caseName);

// Ctrl+Break allows Num Lock but neither Shift nor Alt: with one of those added, the press neither
// stops nor pauses. For Enter, right Alt counts as Alt and switches to full screen, although with
// a letter it means AltGr and leaves the text alone.
INSTANTIATE_TEST_SUITE_P(
    BreakAndFullScreen, KeyDownMapping,
    ::testing::Values(
        KeyDownCase{"CtrlBreak", key(SDLK_PAUSE, KMOD_LCTRL), {Kind::stop, {}, true}},
        KeyDownCase{"RightCtrlBreak", key(SDLK_PAUSE, KMOD_RCTRL), {Kind::stop, {}, true}},
        KeyDownCase{
            "CtrlBreakNumLock", key(SDLK_PAUSE, KMOD_LCTRL | KMOD_NUM), {Kind::stop, {}, true}},
        KeyDownCase{"CtrlBreakByScancode",
                    {SDLK_UNKNOWN, SDL_SCANCODE_PAUSE, KMOD_LCTRL},
                    {Kind::stop, {}, true}},
        KeyDownCase{"PauseAlone", key(SDLK_PAUSE), {Kind::pause, {}, true}},
        KeyDownCase{"ShiftPause", key(SDLK_PAUSE, KMOD_LSHIFT), {Kind::pause, {}, true}},
        KeyDownCase{"PauseByScancode",
                    {SDLK_UNKNOWN, SDL_SCANCODE_PAUSE, KMOD_NONE},
                    {Kind::pause, {}, true}},
        KeyDownCase{"CtrlShiftPause", key(SDLK_PAUSE, KMOD_LCTRL | KMOD_LSHIFT), nothing(true)},
        KeyDownCase{"CtrlAltPause", key(SDLK_PAUSE, KMOD_LCTRL | KMOD_LALT), nothing(true)},
        KeyDownCase{"AltEnter", key(SDLK_RETURN, KMOD_LALT), {Kind::toggleFullscreen, {}, true}},
        KeyDownCase{
            "RightAltEnter", key(SDLK_RETURN, KMOD_RALT), {Kind::toggleFullscreen, {}, true}},
        KeyDownCase{
            "AltKeypadEnter", key(SDLK_KP_ENTER, KMOD_LALT), {Kind::toggleFullscreen, {}, true}}),
    caseName);

// The picture keys take Ctrl; without it F5 and F6 are the program's keys, and with AltGr
// (which Windows reports as Ctrl with right Alt) they are not picture keys either.
INSTANTIATE_TEST_SUITE_P(
    PictureKeys, KeyDownMapping,
    ::testing::Values(
        KeyDownCase{"CtrlF5", key(SDLK_F5, KMOD_LCTRL), {Kind::screenshot, {}, true}},
        KeyDownCase{"RightCtrlF5", key(SDLK_F5, KMOD_RCTRL), {Kind::screenshot, {}, true}},
        KeyDownCase{
            "CtrlShiftF5", key(SDLK_F5, KMOD_LCTRL | KMOD_LSHIFT), {Kind::screenshot, {}, true}},
        KeyDownCase{
            "CtrlAltF5", key(SDLK_F5, KMOD_LCTRL | KMOD_LALT), {Kind::toggleRecording, {}, true}},
        KeyDownCase{"CtrlF6", key(SDLK_F6, KMOD_LCTRL), {Kind::toggleRecording, {}, true}},
        KeyDownCase{
            "CtrlAltF6", key(SDLK_F6, KMOD_LCTRL | KMOD_LALT), {Kind::toggleRecording, {}, true}},
        KeyDownCase{"AltF5", key(SDLK_F5, KMOD_LALT), queued(0, 63)},
        KeyDownCase{"AltGrCtrlF5", key(SDLK_F5, KMOD_LCTRL | KMOD_RALT), queued(0, 63)}),
    caseName);

// The question is only whether the press ends a pause, not whether it queues a key. Keypad 5 with
// Num Lock off gives no key at all and still ends it.
TEST(EndsPause, AnyKeyButTheShiftKeysTheLocksAndTheWindowsOwnKeys) {
  struct Case {
    const char* name;
    SdlKey key;
    bool ends;
  };
  // A keypad key that the layout made Shift follows Num Lock: off, it is a cursor key and ends the
  // pause; on, it is a modifier and does not. Pause itself does not end a pause, but with Ctrl it
  // is the stop key and does.
  const Case cases[] = {
      {"a letter", key(SDLK_a), true},
      {"Enter", key(SDLK_RETURN), true},
      {"Escape", key(SDLK_ESCAPE), true},
      {"a cursor key", key(SDLK_UP), true},
      {"F5", key(SDLK_F5), true},
      {"a digit", key(SDLK_5), true},
      {"Ctrl+Break", key(SDLK_PAUSE, KMOD_LCTRL), true},
      {"Ctrl+C", key(SDLK_c, KMOD_LCTRL), true},
      {"Space", key(SDLK_SPACE), true},
      {"left Shift", key(SDLK_LSHIFT, KMOD_LSHIFT), false},
      {"right Ctrl", key(SDLK_RCTRL, KMOD_RCTRL), false},
      {"left Alt", key(SDLK_LALT, KMOD_LALT), false},
      {"AltGr", key(SDLK_MODE), false},
      {"the Windows key", key(SDLK_LGUI), false},
      {"Caps Lock", key(SDLK_CAPSLOCK), false},
      {"Num Lock", key(SDLK_NUMLOCKCLEAR), false},
      {"Scroll Lock", key(SDLK_SCROLLLOCK), false},
      {"a keypad key made Shift, Num Lock on", {SDLK_LSHIFT, SDL_SCANCODE_KP_8, KMOD_NUM}, false},
      {"a keypad key made Shift, Num Lock off", {SDLK_LSHIFT, SDL_SCANCODE_KP_8, KMOD_NONE}, true},
      {"a keypad digit", keypad(SDL_SCANCODE_KP_8, KMOD_NUM), true},
      {"keypad 5 made Caps Lock", {SDLK_CAPSLOCK, SDL_SCANCODE_KP_5, KMOD_NONE}, false},
      {"keypad 5, Num Lock off", keypad(SDL_SCANCODE_KP_5, KMOD_NONE), true},
      {"Ctrl+Break by its place", {SDLK_UNKNOWN, SDL_SCANCODE_PAUSE, KMOD_LCTRL}, true},
      {"Pause again", key(SDLK_PAUSE), false},
      {"Alt+Enter", key(SDLK_RETURN, KMOD_LALT), false},
      {"Ctrl+F5", key(SDLK_F5, KMOD_LCTRL), false},
      {"Ctrl+Alt+F5", key(SDLK_F5, KMOD_LCTRL | KMOD_LALT), false},
      {"Ctrl+F6", key(SDLK_F6, KMOD_LCTRL), false},
  };
  // The case name is added to the message because all cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(endsPause(pressOf(c.key)), c.ends) << c.name;
}

// The PC scan codes of the letters, as the keyboard sends them.
struct LetterScan {
  SDL_Keycode sym;
  std::uint8_t scan;
};
// The codes follow the rows of the keyboard and not the alphabet: 16 to 25 for Q to P, 30 to 38
// for A to L, 44 to 50 for Z to M. They therefore need a table, unlike the Ctrl codes, which can
// be counted.
constexpr LetterScan kLetterScans[] = {
    {SDLK_q, 16}, {SDLK_w, 17}, {SDLK_e, 18}, {SDLK_r, 19}, {SDLK_t, 20}, {SDLK_y, 21},
    {SDLK_u, 22}, {SDLK_i, 23}, {SDLK_o, 24}, {SDLK_p, 25}, {SDLK_a, 30}, {SDLK_s, 31},
    {SDLK_d, 32}, {SDLK_f, 33}, {SDLK_g, 34}, {SDLK_h, 35}, {SDLK_j, 36}, {SDLK_k, 37},
    {SDLK_l, 38}, {SDLK_z, 44}, {SDLK_x, 45}, {SDLK_c, 46}, {SDLK_v, 47}, {SDLK_b, 48},
    {SDLK_n, 49}, {SDLK_m, 50},
};

TEST(AltLetter, GivesTheLetterScanCodeWithoutCharacter) {
  // The loop tests only what the table holds, so a row lost in an edit would go unnoticed without
  // this check.
  ASSERT_EQ(std::size(kLetterScans), 26u);
  for (const LetterScan& l : kLetterScans) {
    // SDL's keycodes for Latin letters are their lower-case ASCII codes, so the cast prints the
    // letter itself.
    SCOPED_TRACE(static_cast<char>(l.sym));
    EXPECT_EQ(mapKeyDown(pressOf(key(l.sym, KMOD_LALT))), queued(0, l.scan));
    // Shift makes no difference: Alt+A and Alt+Shift+A both give scan 30.
    EXPECT_EQ(mapKeyDown(pressOf(key(l.sym, KMOD_LALT | KMOD_LSHIFT))), queued(0, l.scan));
    // Alt takes precedence over Ctrl.
    EXPECT_EQ(mapKeyDown(pressOf(key(l.sym, KMOD_LALT | KMOD_LCTRL))), queued(0, l.scan));
  }
}

TEST(CtrlLetter, GivesCodesOneToTwentySix) {
  // Counts through the keycodes directly, which works because SDLK_a to SDLK_z are consecutive.
  for (SDL_Keycode sym = SDLK_a; sym <= SDLK_z; ++sym) {
    SCOPED_TRACE(static_cast<char>(sym));
    // The place in the alphabet counted from 1: C gives 3 and Z gives 26. Either Ctrl key gives
    // the same code, and neither Shift nor Caps Lock changes it.
    const auto code = static_cast<std::uint8_t>(sym - SDLK_a + 1);
    EXPECT_EQ(mapKeyDown(pressOf(key(sym, KMOD_LCTRL))), queued(code));
    EXPECT_EQ(mapKeyDown(pressOf(key(sym, KMOD_RCTRL))), queued(code));
    EXPECT_EQ(mapKeyDown(pressOf(key(sym, KMOD_LCTRL | KMOD_LSHIFT))), queued(code));
    EXPECT_EQ(mapKeyDown(pressOf(key(sym, KMOD_LCTRL | KMOD_CAPS))), queued(code));
  }
}

TEST(CtrlLetter, FollowsThePlaceOfTheKeyOnANonLatinLayout) {
  // A Cyrillic layout: the key where C is on a US keyboard has the keycode of "с".
  EXPECT_EQ(mapKeyDown(pressOf({0x0441, SDL_SCANCODE_C, KMOD_LCTRL})), queued(3));
  // The place decides for Alt as well. The key counts as C, whose scan code in the table above is
  // 46, just as Ctrl gave 3, the number of C.
  EXPECT_EQ(mapKeyDown(pressOf({0x0441, SDL_SCANCODE_C, KMOD_LALT})), queued(0, 46));
}

struct TextCase {
  const char* name;
  std::string utf8;
  // The expected codes in order. An empty list means that the text is dropped without a substitute
  // character.
  std::vector<std::uint8_t> codes;
};

// Shows the name on a failure, which stays readable for the cases whose bytes are not valid UTF-8.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class TextMapping : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextMapping, GivesTheCodePage437Codes) {
  std::vector<std::uint8_t> codes;
  for (const Key k : mapText(GetParam().utf8)) {
    // Typed characters are told apart by their code alone; a scan is only set for keys without a
    // character.
    EXPECT_EQ(k.scan, 0);
    codes.push_back(k.code);
  }
  EXPECT_EQ(codes, GetParam().codes);
}

// A character missing from code page 437 is left out and the rest goes on: "aé€b" gives 97, 130,
// 98. After a lone lead byte C3 the "a" is still read. That literal is split in two because "a" is
// a hexadecimal digit and would otherwise belong to the escape.
INSTANTIATE_TEST_SUITE_P(
    Characters, TextMapping,
    ::testing::Values(TextCase{"LowerA", "a", {97}}, TextCase{"UpperZ", "Z", {90}},
                      TextCase{"Digit", "7", {55}}, TextCase{"Space", " ", {32}},
                      TextCase{"Tilde", "~", {126}}, TextCase{"Point", ".", {46}},
                      TextCase{"EAcute", "é", {130}}, TextCase{"UUmlaut", "ü", {129}},
                      TextCase{"Pound", "£", {156}}, TextCase{"SharpS", "ß", {225}},
                      TextCase{"LightShade", "░", {176}}, TextCase{"CCedilla", "Ç", {128}},
                      TextCase{"NTilde", "ñ", {164}}, TextCase{"Degree", "°", {248}},
                      TextCase{"Mu", "µ", {230}}, TextCase{"NoBreakSpace", "\u00A0", {255}},
                      TextCase{"Euro", "€", {}}, TextCase{"Emoji", "\U0001F600", {}},
                      TextCase{"Delete", "\x7F", {}}, TextCase{"ControlCharacter", "\t", {}},
                      TextCase{"Several", "aé€b", {97, 130, 98}},
                      TextCase{"InvalidByte", "\xFF", {}},
                      TextCase{"CutShortSequence",
                               "\xC3"
                               "a",
                               {97}},
                      TextCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<TextCase>& test) { return std::string(test.param.name); });

// Plays one whole key stroke: key-down, then its text, then key-up. The result holds the key from
// the key-down, if there is one, followed by the keys from the text, so a key delivered by both
// ways shows up twice.
std::vector<Key> typed(KeyTranslator& t, const SdlKey& key, const std::string& text,
                       bool repeat = false) {
  std::vector<Key> keys;
  const KeyAction action = t.keyDown(pressOf(key), repeat);
  if (action.kind == Kind::key) keys.push_back(action.key);
  for (const Key k : t.text(text)) keys.push_back(k);
  // Ends the stroke. Without it, text that arrives later would still be judged by this press.
  t.keyUp();
  return keys;
}

// The key-down of a letter queues nothing and the text supplies the character, so there is exactly
// one key. Shift needs no handling of its own, because the text is already "A".
TEST(KeyTranslator, DeliversAPlainCharacterOnceFromText) {
  KeyTranslator t;
  EXPECT_EQ(typed(t, key(SDLK_a), "a"), (std::vector<Key>{{97, 0}}));
  EXPECT_EQ(typed(t, key(SDLK_a, KMOD_LSHIFT), "A"), (std::vector<Key>{{65, 0}}));
}

TEST(KeyTranslator, DropsTheTextOfAltAndCtrlCombinations) {
  KeyTranslator t;
  // Several systems still type the letter with Alt held.
  EXPECT_EQ(typed(t, key(SDLK_x, KMOD_LALT), "x"), (std::vector<Key>{{0, 45}}));
  // Ctrl with a digit has no code, and its text must not slip through as a plain 1. The list stays
  // empty.
  EXPECT_EQ(typed(t, key(SDLK_1, KMOD_LCTRL), "1"), (std::vector<Key>{}));
  EXPECT_EQ(typed(t, key(SDLK_PAUSE, KMOD_LCTRL), "x"), (std::vector<Key>{}));
  // The next ordinary key types again.
  EXPECT_EQ(typed(t, key(SDLK_y), "y"), (std::vector<Key>{{121, 0}}));
}

TEST(KeyTranslator, KeepsTheCharactersOfAltGr) {
  KeyTranslator t;
  // Right Alt does not mark the text for dropping, so the layout's character arrives: "@" is code
  // 64.
  EXPECT_EQ(typed(t, key(SDLK_q, KMOD_RALT), "@"), (std::vector<Key>{{64, 0}}));
}

TEST(KeyTranslator, PassesTextThatFollowsNoKeyPress) {
  KeyTranslator t;
  // Alt+X leaves the translator dropping text, and the key-up inside typed() has to clear that. If
  // it did not, the committed "é" below would be lost.
  typed(t, key(SDLK_x, KMOD_LALT), "");
  // An input method commits its text after the key-up.
  const auto keys = t.text("é");
  EXPECT_EQ(keys, (std::vector<Key>{{130, 0}}));
}

// Only the first of the three presses is not a repeat. A held cursor key must go on giving its
// key, unlike the window's own keys in the next test.
TEST(KeyTranslator, RepeatsKeysAsTheSystemRepeatsThem) {
  KeyTranslator t;
  std::vector<Key> keys;
  for (int i = 0; i < 3; ++i) {
    const KeyAction action = t.keyDown(pressOf(key(SDLK_LEFT)), i > 0);
    keys.push_back(action.key);
  }
  EXPECT_EQ(keys, (std::vector<Key>(3, Key{0, 75})));
}

TEST(KeyTranslator, TheWindowsOwnKeysActOnlyOnTheFirstPress) {
  // One case for each action that belongs to the window and not to the program. The stop of
  // Ctrl+Break is not among them.
  const struct {
    SdlKey key;
    Kind kind;
  } cases[] = {
      {key(SDLK_RETURN, KMOD_LALT), Kind::toggleFullscreen},
      {key(SDLK_PAUSE), Kind::pause},
      {key(SDLK_F5, KMOD_LCTRL), Kind::screenshot},
      {key(SDLK_F6, KMOD_LCTRL), Kind::toggleRecording},
  };
  for (const auto& c : cases) {
    // A new translator for each case, so the drop state of one key cannot hide a failure of the
    // next.
    KeyTranslator t;
    EXPECT_EQ(t.keyDown(pressOf(c.key), false).kind, c.kind);
    // A repeat does nothing. Otherwise holding Alt+Enter would switch full screen on and off, and
    // holding Ctrl+F6 would start and stop recordings.
    EXPECT_EQ(t.keyDown(pressOf(c.key), true).kind, Kind::none);
    EXPECT_TRUE(t.text("\r").empty());
  }
}

TEST(KeyTranslator, AKeyUsedUpDropsItsText) {
  KeyTranslator t;
  t.keyDown(pressOf(key(SDLK_a)), false);
  // By itself the press of A would let its text through. This call, made between the key-down and
  // the text, drops it, for a key that has already served another purpose.
  t.useUpText();
  EXPECT_TRUE(t.text("a").empty());
  t.keyUp();
  // The drop covers one press only: the next key types as usual, and "b" arrives as code 98.
  t.keyDown(pressOf(key(SDLK_b)), false);
  EXPECT_EQ(t.text("b"), (std::vector<Key>{{98, 0}}));
}

}  // namespace
}  // namespace torvel::platform::sdl
