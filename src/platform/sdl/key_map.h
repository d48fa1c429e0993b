// SPDX-License-Identifier: MIT
// SDL's key-down events in the terms of the shared key table (platform/key_map.h), which
// decides what the program receives, so the window gives the same codes as the browser page.
//
// SDL names a key twice: by its keycode, which follows the user's layout (SDLK_a, SDLK_UP,
// the Unicode value of a Cyrillic letter), and by its place on the keyboard, the scancode
// (SDL_SCANCODE_C, SDL_SCANCODE_KP_8). The keycode finds the named keys and the layout's
// letter; the place finds the keypad and the US letter of a key whose keycode is no Latin
// letter.
#pragma once

#include <SDL.h>

#include "platform/key_map.h"

namespace torvel::platform::sdl {

// The key press of a key-down event (its keysym's sym, scancode and mod).
KeyPress sdlKeyPress(SDL_Keycode sym, SDL_Scancode scancode, Uint16 keymod);

}  // namespace torvel::platform::sdl
