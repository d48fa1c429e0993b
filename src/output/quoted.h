// SPDX-License-Identifier: MIT
// How the program's outputs say what they could not write, with names quoted the one way every
// message quotes them (text/quoted.h).
#pragma once

#include <string>
#include <string_view>

#include "text/quoted.h"

namespace torvel::platform {

using text::kQuotedLength;
using text::printable;
using text::quoted;
using text::quotedName;

// "cannot write 'NAME': WHY", the message of every output that could not be written.
std::string cannotWrite(std::string_view name, std::string_view why);

}  // namespace torvel::platform
