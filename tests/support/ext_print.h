// SPDX-License-Identifier: MIT
// How a failing test shows an Ext: its encoding in hex and its value as the nearest double.
#pragma once

#include <cstdio>
#include <ostream>

#include "numeric/ext.h"

namespace torvel::ext_detail {
template <typename E>
std::ostream& print(std::ostream& out, const E& v) {
  const auto b = v.bits();
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%016llx (%.17g)", b.signExponent,
                static_cast<unsigned long long>(b.significand), v.toDouble());
  return out << text;
}
}  // namespace torvel::ext_detail

#if defined(TORVEL_EXT_HAVE_X87)
namespace torvel::ext_hw {
inline std::ostream& operator<<(std::ostream& out, const Ext& v) {
  return ext_detail::print(out, v);
}
}  // namespace torvel::ext_hw
#endif
#if defined(TORVEL_EXT_IS_SOFTWARE) || defined(TORVEL_EXT_SW_INCLUDED)
namespace torvel::ext_sw {
inline std::ostream& operator<<(std::ostream& out, const Ext& v) {
  return ext_detail::print(out, v);
}
}  // namespace torvel::ext_sw
#endif
