// SPDX-License-Identifier: MIT
// The web page's address parameters: what a page of TORVEL may ask for in its URL.
//
//   ?set=NAME=VALUE   a start parameter, as --set (repeatable, applied in order)
//   ?keys=SCRIPT      a key script, as --keys (for demonstrations and tests)
//   ?speed=N          steps of the main cycle per second, 0 for unpaced (default 60)
//   ?aspect=1:1       square pixels instead of 4:3
//   ?mute             no bell (the page's switch can turn it on again)
//
// The page's script hands over the decoded name and value of every parameter in order, each
// whole (a NUL, %00, included); anything this does not understand is a problem to show, never
// ignored. An address whose parameters have more than kMaxPageParameterBytes is refused as a
// whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flow/curve.h"
#include "platform/headless/key_script.h"

namespace torvel {

// The most the parameters may have, names and values together in bytes: far more than any
// demonstration's key script needs.
inline constexpr std::size_t kMaxPageParameterBytes = 64 * 1024;

struct PageOptions {
  std::vector<ParameterSetting> settings;
  std::optional<platform::KeyScript> script;
  int speed = 60;
  bool square = false;
  bool mute = false;
};

struct PageParameters {
  PageOptions options;
  // One line per parameter that could not be used, in the order given.
  std::vector<std::string> problems;
};

PageParameters parsePageParameters(const std::vector<std::pair<std::string, std::string>>& given);

}  // namespace torvel
