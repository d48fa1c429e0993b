// SPDX-License-Identifier: MIT
// Start parameters given as NAME=VALUE, by the command line's --set, the web page's set= and
// the Python module's keyword arguments, and the system they make.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "flow/curve.h"
#include "observe/light.h"

namespace torvel {

// Splits NAME=VALUE into the parameter's number and its value, read from the text by the rules
// of the line input (which never refuse a value: what is not a number reads as 0). `option` names
// where the text came from ("--set", "set="), for the message left in `problem` when the text names
// no parameter or has no value.
std::optional<ParameterSetting> parseSetting(std::string_view text, std::string_view option,
                                             std::string& problem);

// Every text read by parseSetting, in order; the first problem when one is refused.
std::variant<std::vector<ParameterSetting>, std::string> parseSettings(
    const std::vector<std::string>& texts, std::string_view option);

// The system the settings give, by the program's own rules for a typed value (the exchange of
// the stars included); a problem when the program could not compute it or the light at a phase
// cannot be.
std::variant<observe::Binary, std::string> systemOf(const std::vector<ParameterSetting>& settings);

}  // namespace torvel
