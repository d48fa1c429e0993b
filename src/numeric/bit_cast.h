// SPDX-License-Identifier: MIT
// The bits of a value as another type of the same size: std::bit_cast, which emscripten's
// standard library lacks; the compilers' builtin serves both.
#pragma once

namespace torvel {

template <class To, class From>
constexpr To bitCast(const From& value) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, value);
}

}  // namespace torvel
