// SPDX-License-Identifier: MIT
// Start parameters given as NAME=VALUE, by the command line's --set and the web page's set=.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "flow/curve.h"

namespace torvel {

// Splits NAME=VALUE into the parameter's number and its value, read from the text by the rules
// of the line input (which never refuse a value: what is not a number reads as 0). `option` names
// where the text came from ("--set", "set="), for the message left in `problem` when the text names
// no parameter or has no value.
std::optional<ParameterSetting> parseSetting(std::string_view text, std::string_view option,
                                             std::string& problem);

}  // namespace torvel
