// SPDX-License-Identifier: MIT
#include "output/quoted.h"

namespace torvel::platform {

// Joins the quoted name and the reason, which is appended as given, into one message.
std::string cannotWrite(std::string_view name, std::string_view why) {
  std::string out = "cannot write ";
  out.append(quotedName(name)).append(": ").append(why);
  return out;
}

}  // namespace torvel::platform
