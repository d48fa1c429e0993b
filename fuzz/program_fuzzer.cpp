// SPDX-License-Identifier: MIT
// Whole headless runs of the program from key scripts made of the input's bytes.
//
// Each byte chooses a piece of typing: digits, ".", "-", "E", whole values (among them the
// ones that make the model fail), the parameter keys 1 to 8, 9 and x, the editing keys, the
// control codes a user can type, Enter, and waits of the main cycle. Every step of every run
// must hold finite values only, with the time, the panel and the plotted point in their
// ranges, and the run must end normally (0) or with one of the error numbers 5, 6, 11 or 201,
// whose error line it reports.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "check.h"
#include "flow/main_cycle.h"
#include "flow/program.h"
#include "platform/headless/key_script.h"
#include "platform/headless/scripted_platform.h"
#include "screen/number_format.h"
#include "screen/screen_services.h"

namespace {

using torvel::fuzz::check;

// Bounds that keep one input well under a second, also when every step fills the whole page
// (a negative radius draws no outline, so the disc's fill spreads over everything).
constexpr std::size_t kMaxInputBytes = 512;
constexpr unsigned kMaxWaitPolls = 400;
// Steps in all: each wait is as many steps as it has polls, each key at most one step.
constexpr unsigned kMaxSteps = 1000;

// Values typed whole at a prompt: the ones at the edges of the model and of the reader.
// clang-format off
constexpr std::string_view kValues[] = {
    "1E306", "&HFFFF", "1234567890123456789", "123456789012345678", "1", "-1",
    "0", "1.5", "-1.5", "2", "0.99", "4E36",
    "3E38", "3.5E38", "-16777216", "16777217", "1E-40", "0.5",
    "0.2", "0.4", "90", "-0.3", "1E300", ".5",
    "&H1F", "1e", "- 5", "abc", "9.996", "-9.999",
    "100", "1E-45", "0.3", "-0.4", "1E37", "1D2",
    "&B101", "&17", "  -1.5e1", "+.25", "1,2", "1.2.3",
    "0.1", "180", "-180", "1E-10", "3.7E36", "16777216",
};
// clang-format on
constexpr std::size_t kValueCount = sizeof kValues / sizeof kValues[0];

// One piece of typing: digits, signs and letters, the editing keys and control codes, whole
// values and commands, and waits. `next` gives the bytes that follow.
template <typename Next>
std::string piece(std::uint8_t b, Next&& next) {
  switch (b % 32) {
    case 10:
      return ".";
    case 11:
      return "-";
    case 12:
      return "E";
    case 13:
      return (b & 32) != 0 ? "X" : "x";
    case 14:
      return "{enter}";
    case 15:
      return "{bs}";
    case 16:
      return "{esc}";
    case 17:
      return "{left}";
    case 18:
      return "{code 9}";
    case 19:
      return "{code 12}";
    case 20:
      return "{code 7}";
    case 21: {
      const unsigned polls = next() * kMaxWaitPolls / 255;
      return polls == 0 ? std::string() : "{wait " + std::to_string(polls) + "}";
    }
    case 22:
      return std::string(kValues[next() % kValueCount]);
    case 23: {
      // A whole command: the parameter key, a value and Enter.
      std::string command(1, static_cast<char>('1' + next() % 7));
      return command + std::string(kValues[next() % kValueCount]) + "{enter}";
    }
    case 24:
      return "a";
    case 25:
      return "{up}";
    case 26:
      return "{code 10}";
    case 27:
      return "{code 8}";
    case 28:
      return "{code " + std::to_string(28 + next() % 4) + "}";
    case 29:
      return "{code " + std::to_string(next()) + "}";
    case 30:
      return " ";
    case 31:
      return (b & 32) != 0 ? "{ctrl-break}" : "{f1}";
    default:
      return std::string(1, static_cast<char>('0' + b % 32));  // the digits
  }
}

// Turns the input into a key script of bounded length and time.
std::string keyScript(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInputBytes) size = kMaxInputBytes;
  std::string script = "{enter}";  // past the title screen
  unsigned steps = 0;
  std::size_t i = 0;
  const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const std::string typed = piece(next(), next);
    const auto parsed = torvel::platform::parseKeyScript(typed);
    check(std::holds_alternative<torvel::platform::KeyScript>(parsed),
          [&] { return "the fuzzer typed a piece that does not parse: " + typed; });
    for (const auto& item : std::get<torvel::platform::KeyScript>(parsed)) {
      const auto* wait = std::get_if<torvel::platform::Wait>(&item);
      steps += wait != nullptr ? wait->polls : 1;
    }
    if (steps > kMaxSteps) break;
    script += typed;
  }
  return script;
}

void checkFinite(float value, const char* name) {
  check(std::isfinite(value),
        [&] { return std::string("a step holds a value that is not finite: ") + name; });
}

class CheckingSink final : public torvel::StepSink {
 public:
  void write(const torvel::StepResult& r) override {
    check(r.step == lastStep_ + 1, "the step count skipped");
    lastStep_ = r.step;
    check(r.model != nullptr, "a step without its model state");
    checkFinite(r.panel, "panel");
    checkFinite(r.time, "time");
    checkFinite(r.trueAnomaly, "trueAnomaly");
    checkFinite(r.totalLight, "totalLight");
    check(r.panel == 0 || r.panel == 1 || r.panel == 2, "a panel other than 0, 1 or 2");
    check(r.time >= 1 && r.time <= 100 && r.time * 2 == std::nearbyint(r.time * 2),
          "a time off the steps from 1 to 100");

    const torvel::ModelState& m = *r.model;
    torvel::forEachReal(m, [](const char* name, float v) { checkFinite(v, name); });
    check(m.projectedDistance >= 0, "a negative projected distance");
    // The chord subtends an angle from 0 to a half turn (the program's pi) at either centre.
    constexpr float kPi = 3.14159274f;
    check(m.chordAngle1 >= 0 && m.chordAngle1 <= kPi && m.chordAngle2 >= 0 && m.chordAngle2 <= kPi,
          "a chord angle outside 0 to pi");

    check(m.lightComputed == r.point.has_value(), "a point plotted without light, or light not");
    if (r.point) {
      checkFinite(r.point->x, "plot x");
      checkFinite(r.point->y, "plot y");
    }
  }

 private:
  long lastStep_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = keyScript(data, size);
  auto parsed = torvel::platform::parseKeyScript(text);
  check(std::holds_alternative<torvel::platform::KeyScript>(parsed),
        [&] { return "the fuzzer made a key script that does not parse: " + text; });
  torvel::platform::ScriptedPlatform platform(std::get<torvel::platform::KeyScript>(parsed));
  torvel::screen::ScreenServices screen(platform);
  CheckingSink sink;
  const torvel::ProgramEnd end = torvel::runProgram(screen, &sink);

  const int s = end.status;
  check(s == 0 || s == 5 || s == 6 || s == 11 || s == 201,
        [&] { return "the program ended with status " + std::to_string(s); });
  check(end.errorLine.empty() == (s == 0), "an error line without an error, or an error without");
  if (s != 0) {
    const std::string expected = "Error" + torvel::screen::numberText(s) + " at pgm-ctr:";
    check(end.errorLine.starts_with(expected),
          [&] { return "the error line does not name its error: " + end.errorLine; });
  }
  check(platform.closed(), "the display was not given back");
  return 0;
}
