// SPDX-License-Identifier: MIT
#include "app/settings.h"

#include "output/quoted.h"
#include "screen/number_reader.h"

namespace torvel {

std::optional<ParameterSetting> parseSetting(std::string_view text, std::string_view option,
                                             std::string& problem) {
  const std::string label(option);
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    problem = label + " needs NAME=VALUE, got " + platform::quoted(text);
    return std::nullopt;
  }
  const std::string name(text.substr(0, equals));
  const auto& names = parameterNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      if (equals + 1 == text.size()) {
        // "--set radius1= needs a value", "set=radius1= needs a value"
        problem = label;
        if (!label.ends_with('=')) problem += ' ';
        problem += name;
        problem += "= needs a value";
        return std::nullopt;
      }
      // Read as the dialogue reads a typed line: whatever follows the name is a number.
      std::size_t position = 0;
      return ParameterSetting{static_cast<int>(i) + 1,
                              screen::readNumberItem(text.substr(equals + 1), position)};
    }
  }
  std::string known;
  for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
  problem =
      "unknown parameter " + platform::quoted(name) + " in " + label + " (known: " + known + ")";
  return std::nullopt;
}

}  // namespace torvel
