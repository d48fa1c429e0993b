// SPDX-License-Identifier: MIT
// Number formatting: the standard text of a number and output masks such as "##.## deg".
//
// Both operations only build text; the caller prints it on the text console. The standard
// text carries 16 significant digits taken from the exact binary value, so a mask rounds a
// single-precision value from what it really holds, not from a shortened decimal copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "numeric/numeric.h"

namespace torvel::screen {

// The standard text of a number: sign place, up to 16 significant digits from the exact value,
// a trailing space.
std::string numberText(Ext value);

// An output mask: literal prefix, one field of "#" and ".", literal tail.
class UsingMask {
 public:
  // Installs a copy of the mask; more than 255 characters stops with invalidArgument.
  void setMask(std::string_view mask);
  // Formats one number by the mask from maskPosition; returns the text to print.
  std::string formatNumber(Ext value);

 private:
  std::string maskText_;
  std::size_t maskPosition_ = 0;
};

}  // namespace torvel::screen
