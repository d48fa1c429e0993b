// SPDX-License-Identifier: MIT
#include "app/page_options.h"

#include <variant>

#include "app/settings.h"
#include "output/quoted.h"

namespace torvel {
namespace {

// The same top as the range of --speed in options.cpp. The two are written separately, so a change
// to one needs the other.
constexpr int kMaxSpeed = 100000;

// Six digits at most, so the value stays below 1000000 and cannot overflow an int. "60" goes 6,
// then 6 * 10 + 0 = 60; "100001" is read whole and then refused as too large.
std::optional<int> parseSpeed(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxSpeed) return std::nullopt;
  return value;
}

}  // namespace

// A parameter that cannot be used adds a line to the problems and the loop goes on, so the others
// still take effect.
PageParameters parsePageParameters(const std::vector<std::pair<std::string, std::string>>& given) {
  PageParameters result;
  PageOptions& options = result.options;
  bool seenKeys = false;
  bool seenSpeed = false;
  bool seenAspect = false;
  bool seenMute = false;
  std::size_t bytes = 0;
  // Counted before anything is parsed, names and values only, without the '&' and '=' between
  // them.
  for (const auto& [name, value] : given) bytes += name.size() + value.size();
  if (bytes > kMaxPageParameterBytes) {
    result.problems.push_back("the address is too long: its parameters may have at most " +
                              std::to_string(kMaxPageParameterBytes) + " bytes");
    // The options keep their defaults here, and this is the only problem reported.
    return result;
  }
  // The first use counts even when its value is bad: "speed=x" followed by "speed=5" gives two
  // problems and leaves the speed at 60.
  auto once = [&](bool& seen, const std::string& name) {
    if (seen) {
      result.problems.push_back(name + " is given more than once");
      return false;
    }
    seen = true;
    return true;
  };
  for (const auto& [name, value] : given) {
    // Comes before the names are compared, so a parameter refused here is not marked as seen.
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
      result.problems.push_back("the parameter " + platform::quoted(name) +
                                " holds a NUL character (%00)");
      continue;
    }
    if (name == "set") {
      std::string problem;
      // No once() here: set may be repeated, and the settings keep the order of the address.
      if (auto setting = parseSetting(value, "set=", problem)) {
        options.settings.push_back(*setting);
      } else {
        result.problems.push_back(problem);
      }
    } else if (name == "keys") {
      if (!once(seenKeys, name)) continue;
      auto parsed = platform::parseKeyScript(value);
      if (auto* problem = std::get_if<std::string>(&parsed)) {
        result.problems.push_back("bad key script in keys=: " + *problem);
      } else {
        options.script = std::get<platform::KeyScript>(std::move(parsed));
      }
    } else if (name == "speed") {
      if (!once(seenSpeed, name)) continue;
      if (const auto speed = parseSpeed(value)) {
        options.speed = *speed;
      } else {
        result.problems.push_back("speed= needs a whole number of steps per second from 0 to " +
                                  std::to_string(kMaxSpeed) + ", got '" + value + "'");
      }
    } else if (name == "aspect") {
      if (!once(seenAspect, name)) continue;
      if (value == "4:3" || value == "1:1") {
        options.square = value == "1:1";
      } else {
        result.problems.push_back("aspect= is 4:3 or 1:1, got '" + value + "'");
      }
    } else if (name == "mute") {
      if (!once(seenMute, name)) continue;
      // A bare ?mute has an empty value and means on.
      if (value.empty() || value == "1" || value == "on" || value == "yes" || value == "true") {
        options.mute = true;
      } else if (value == "0" || value == "off" || value == "no" || value == "false") {
        options.mute = false;
      } else {
        result.problems.push_back("mute takes no value (or on/off), got '" + value + "'");
      }
    } else {
      // Names are compared exactly, so "Speed" ends here too.
      result.problems.push_back("unknown parameter '" + name +
                                "' (known: set, keys, speed, aspect, mute)");
    }
  }
  return result;
}

}  // namespace torvel
