// SPDX-License-Identifier: MIT
#include "app/settings.h"

#include "flow/simulation.h"
#include "observe/numbers.h"
#include "output/quoted.h"
#include "screen/error_line.h"
#include "screen/number_reader.h"

namespace torvel {
namespace {

// Signs, points and letters are dropped, so the length of the result is a count of digits:
// "-85.50" gives "8550".
std::string digitsOnly(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// Why a value is no whole number, and what to write instead where that can be told.
std::string whatToWrite(std::string_view value) {
  // A decimal comma.
  if (const auto comma = value.find(','); comma != std::string_view::npos) {
    // Only the first comma is replaced: "85,5" is offered as 85.5, while "1,234,5" still has a
    // comma, so unless the reader takes it the later cases are tried. The corrected text is read
    // before it is offered, so the advice is itself a value the reader accepts.
    std::string point(value);
    point[comma] = '.';
    if (screen::readWholeNumber(point)) return "not a number; write " + point;
  }
  // A percentage.
  if (value.size() > 1 && value.back() == '%') {
    // The size test above keeps a lone "%" from being read as an empty number. For "50%" the
    // reader gets "50", and the value offered is that divided by 100, one half.
    if (auto percent = screen::readWholeNumber(value.substr(0, value.size() - 1))) {
      return "not a number; write " + observe::formatReal((*percent / 100).toDouble(), 15);
    }
  }
  // Too many digits: the zeros at the end of a fraction can go.
  std::string digits = digitsOnly(value);
  if (digits.size() > 18) {
    // Zeros are cut only after a decimal point and without an exponent, since in "1000" or "1e10"
    // they carry value. The point also stops the loop, so back() is not called on an empty string.
    // "0.5000000000000000000" has 20 digits and shortens to "0.5".
    std::string shorter(value);
    if (shorter.find('.') != std::string::npos &&
        shorter.find_first_of("eEdD") == std::string::npos) {
      while (shorter.back() == '0') shorter.pop_back();
      // When the whole fraction was zeros the point is left bare, and it goes too: "85." becomes
      // "85".
      if (shorter.back() == '.') shorter.pop_back();
    }
    if (screen::readWholeNumber(shorter)) return "more than 18 digits; write " + shorter;
    return "more than 18 digits; write at most 18";
  }
  // Requiring a digit sends a word such as "red" to the general message, though it has exponent
  // letters.
  if (!digits.empty() && value.find_first_of("eEdD") != std::string_view::npos) {
    return "the power of ten is out of range; write a number such as 1e30 or 2.5e-7";
  }
  return "not a number; write one such as 85 or 85.5";
}

}  // namespace

std::optional<ParameterSetting> parseSetting(std::string_view text, std::string_view option,
                                             std::string& problem) {
  const std::string label(option);
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    problem = label + " needs NAME=VALUE, got " + platform::quoted(text);
    return std::nullopt;
  }
  // The split is at the first "=", so a further one belongs to the value. The name must match
  // exactly, letter case and spaces included.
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
      // Read by the rules of a typed line, but only a whole number counts: the dialogue
      // would read "85,5" as 85 and "abc" as 0 without a word.
      const std::string_view value = text.substr(equals + 1);
      if (auto number = screen::readWholeNumber(value)) {
        // Parameters are numbered from 1, so the name at index 0 becomes parameter 1.
        return ParameterSetting{static_cast<int>(i) + 1, *number};
      }
      problem = label + (label.ends_with('=') ? "" : " ") + platform::printable(text, 80) + ": " +
                whatToWrite(value);
      return std::nullopt;
    }
  }
  std::string known;
  for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
  problem =
      "unknown parameter " + platform::quoted(name) + " in " + label + " (known: " + known + ")";
  return std::nullopt;
}

std::variant<std::vector<ParameterSetting>, std::string> parseSettings(
    const std::vector<std::string>& texts, std::string_view option) {
  std::vector<ParameterSetting> settings;
  for (const std::string& text : texts) {
    std::string problem;
    auto setting = parseSetting(text, option, problem);
    if (!setting) return problem;
    // A name given twice is kept twice, in the order given; nothing is merged here.
    settings.push_back(*setting);
  }
  return settings;
}

std::variant<observe::Binary, std::string> systemOf(const std::vector<ParameterSetting>& settings) {
  try {
    Simulation sim;
    // A real simulation takes the settings one after another, so each acts on what the earlier
    // ones left, and their order must be kept. The system is read only after the last one.
    for (const ParameterSetting& s : settings) sim.apply(s.number, s.value);
    const observe::Binary binary = observe::binaryOf(sim.parameters());
    if (auto why = observe::unmodelled(binary))
      return "the parameters have no light curve: " + *why;
    // The try block covers the whole calculation, so a RunError from any step comes back as text
    // and does not reach the caller.
    return binary;
  } catch (const RunError& e) {
    return "the parameters stop the program with error " + std::to_string(e.number()) + " (" +
           std::string(screen::errorExplanation(e.code())) + ")";
  }
}

}  // namespace torvel
