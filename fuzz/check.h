// SPDX-License-Identifier: MIT
// What a fuzz target does when a property fails: names the property and stops at once, so the
// fuzzer keeps the input that broke it.
#pragma once

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace torvel::fuzz {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

// A message that shows the values involved is only put together when the property fails.
template <std::invocable Message>
void check(bool holds, Message&& message) {
  if (!holds) fail(message());
}

}  // namespace torvel::fuzz
