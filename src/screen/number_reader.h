// SPDX-License-Identifier: MIT
// Reading the items of a typed line: numbers and texts, one after the other.
//
// The reader never fails: whatever the user typed gives a number (0 when it is not one) or a
// text. These are pure functions over the line and a read position, so the line editor can
// hand out items without knowing their syntax.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "numeric/numeric.h"

namespace torvel::screen {

// Passes over spaces, tabs (9) and line feeds (10).
void skipBlanks(std::string_view line, std::size_t& position);

// Reads the next number item from line at position, moving position past it (and past a
// following comma). Never fails: no valid number gives 0. The result is the nearest extended
// real; the caller's store may overflow (1E306).
Ext readNumberItem(std::string_view line, std::size_t& position);

// Reads the next text item.
std::string readTextItem(std::string_view line, std::size_t& position);

}  // namespace torvel::screen
