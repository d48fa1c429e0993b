// SPDX-License-Identifier: MIT
// A value as the dialogue reads a typed line, for tests that hand the simulation a number.
#pragma once

#include <cstddef>
#include <string_view>

#include "screen/number_reader.h"

namespace torvel::testing {

inline Ext typedValue(std::string_view typed) {
  std::size_t position = 0;
  return screen::readNumberItem(typed, position);
}

}  // namespace torvel::testing
