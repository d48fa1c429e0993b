// SPDX-License-Identifier: MIT
// Text from the command line or a file, made safe to show in a one-line message: cut to a short
// prefix, with control characters and other bytes that are not printable ASCII shown escaped,
// so that a wrong name can neither flood the terminal nor send it escape sequences. Every
// message of the program and of the commands on real stars quotes this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvel::text {

inline constexpr std::size_t kQuotedLength = 40;

// 'text' in single quotes; \n, \t, \\ and \xHH escapes; "..." after the first kQuotedLength bytes.
std::string quoted(std::string_view text);

// The same escapes for a whole message, cut after `limit` bytes.
std::string printable(std::string_view text, std::size_t limit);

// A file or folder name in a message, the one way every message shows one: as quoted(), but
// whole (a name cut short names nothing; only a name longer than any path is cut).
std::string quotedName(std::string_view name);

}  // namespace torvel::text
