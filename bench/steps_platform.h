// SPDX-License-Identifier: MIT
// The keyboard of the benchmarks that run the program: Enter whenever a line waits, and one
// key after every given number of looks at the keyboard ("x" ends the run at the closing
// screen, any other key starts the curve again).
#pragma once

#include <optional>

#include "platform/platform.h"

namespace torvel::bench {

class StepsPlatform final : public platform::Platform {
 public:
  StepsPlatform(long steps, char key) : steps_(steps), key_(key) {}
  void open(const platform::PageSet&) override {}
  std::optional<platform::Key> pollKey() override {
    if (++polls_ < steps_) return std::nullopt;
    polls_ = 0;
    return platform::Key{static_cast<unsigned char>(key_), 0};
  }
  platform::Key waitKey() override { return platform::Key{13, 0}; }
  void discardKeys() override {}
  void beep() override {}
  void close() override {}

 private:
  long steps_;
  char key_;
  long polls_ = 0;
};

}  // namespace torvel::bench
