// SPDX-License-Identifier: MIT
// Checks a stored value against a figure quoted to some decimals: the value must round to the
// quoted text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace torvel::testing {

inline void expectQuoted(float actual, const char* quoted) {
  const std::string text = quoted;
  const auto point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  EXPECT_NEAR(actual, std::stod(text), 0.5 * std::pow(10.0, -decimals) + 1e-12) << quoted;
}

}  // namespace torvel::testing
