// SPDX-License-Identifier: MIT
// Reading the items of a typed line: numbers and texts, one after the other.
//
// The reader never fails: whatever the user typed gives a number (0 when it is not one) or a
// text. These are pure functions over the line and a read position, so the line editor can
// hand out items without knowing their syntax.
#pragma once

#include <cstddef>
#include <optional>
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

// The number `text` holds when it is one whole number item and nothing else (blanks around it
// aside): complete and within the reader's limits, so that the dialogue would read it as it
// stands. Nothing for "85,5", "abc", "40%", "" or 19 digits, which the dialogue reads only in
// part or as 0.
std::optional<Ext> readWholeNumber(std::string_view text);

// Reads the next text item.
std::string readTextItem(std::string_view line, std::size_t& position);

}  // namespace torvel::screen
