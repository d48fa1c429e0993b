// SPDX-License-Identifier: MIT
// Any bytes as a --columns text (the first line) and a light curve file (the rest).
//
// A refused --columns text gives one line that names --columns. A file either gives points,
// each with a finite time and flux and a finite error not below 0, no more points and rows
// left out than the file has lines; or a ReadError whose message is one line of the shape
// `fuzz.txt:LINE: ...` with a LINE the file has, or `fuzz.txt: no observations: ...`. The same
// file with CR LF line ends reads the same. Every field the reader takes as a number is within
// a unit in the last place of what the C library makes of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "check.h"
#include "observe/numbers.h"
#include "observe/reader.h"

namespace {

using torvel::fuzz::check;
using torvel::observe::ObservedCurve;

// What a reading gave: the points and counts, or the message.
struct Outcome {
  ObservedCurve curve;
  std::string error;
  bool failed = false;
};

Outcome read(const std::string& text, const torvel::observe::ColumnChoice& columns) {
  Outcome out;
  std::istringstream in(text);
  try {
    out.curve = torvel::observe::readCurve(in, "fuzz.txt", columns);
  } catch (const torvel::observe::ReadError& error) {
    out.error = error.what();
    out.failed = true;
  }
  return out;
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.failed != b.failed || a.error != b.error) return false;
  if (a.curve.missing != b.curve.missing || a.curve.flagged != b.curve.flagged) return false;
  if (a.curve.points.size() != b.curve.points.size()) return false;
  for (std::size_t k = 0; k < a.curve.points.size(); ++k) {
    const auto& p = a.curve.points[k];
    const auto& q = b.curve.points[k];
    if (!sameBits(p.time, q.time) || !sameBits(p.flux, q.flux) || !sameBits(p.error, q.error)) {
      return false;
    }
  }
  return true;
}

void checkOutcome(const Outcome& out, long lines) {
  if (out.failed) {
    const std::string_view message = out.error;
    check(message.find('\n') == std::string_view::npos, "a message of more than one line");
    const std::string_view prefix = "fuzz.txt:";
    check(message.substr(0, prefix.size()) == prefix,
          [&] { return "a message that does not begin with the file's name: " + out.error; });
    std::string_view rest = message.substr(prefix.size());
    if (rest.substr(0, 18) == " no observations: ") return;
    long line = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
      line = line * 10 + (rest[digits] - '0');
      ++digits;
    }
    check(digits > 0 && rest.substr(digits, 2) == ": " && rest.size() > digits + 2,
          [&] { return "a message not of the shape FILE:LINE: what: " + out.error; });
    check(line >= 1 && line <= lines,
          [&] { return "a message names a line the file does not have: " + out.error; });
    return;
  }
  check(!out.curve.points.empty(), "a reading without points that is no error");
  check(out.curve.missing >= 0 && out.curve.flagged >= 0, "a negative count");
  check(static_cast<long>(out.curve.points.size()) + out.curve.missing + out.curve.flagged <= lines,
        "more points and rows left out than the file has lines");
  for (const auto& p : out.curve.points) {
    check(std::isfinite(p.time) && std::isfinite(p.flux), "a time or flux that is not finite");
    check(std::isfinite(p.error) && p.error >= 0 && !std::signbit(p.error),
          "an error that is not finite, or below 0, or -0");
  }
}

// Every blank-separated word of the text that the reader takes as a number, against strtod
// (which reads D as no exponent letter, so it is given an E).
void checkNumbers(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == ',')) ++i;
    const std::size_t from = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != ',') ++i;
    const std::string_view word = text.substr(from, i - from);
    const std::optional<double> value = torvel::observe::readReal(word);
    if (!value) continue;
    std::string c(word);
    for (char& ch : c) {
      if (ch == 'd' || ch == 'D') ch = 'e';
    }
    char* end = nullptr;
    const double reference = std::strtod(c.c_str(), &end);
    check(end == c.c_str() + c.size(),
          [&] { return "read as a number, but not by the C library: '" + c + "'"; });
    const double apart = std::fabs(*value - reference);
    const double unit = std::fabs(std::nextafter(reference, HUGE_VAL) - reference);
    check(apart <= unit && std::signbit(*value) == std::signbit(reference), [&] {
      return "'" + c + "' read more than a unit in the last place from the C library's";
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = input.find('\n');
  const std::string_view columnText = input.substr(0, lf);
  const std::string text(lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1));

  checkNumbers(input);

  const torvel::observe::ParsedColumns parsed = torvel::observe::parseColumns(columnText);
  if (!parsed.choice) {
    check(parsed.error.rfind("--columns '", 0) == 0 && parsed.error.find('\n') == std::string::npos,
          [&] { return "a refusal of --columns that is not one line naming it: " + parsed.error; });
    return 0;
  }
  check(parsed.error.empty(), "an accepted --columns text with an error");

  long lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  const Outcome out = read(text, *parsed.choice);
  checkOutcome(out, lines);

  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  check(same(out, read(crlf, *parsed.choice)),
        [&] { return "the file with CR LF line ends reads otherwise: " + out.error; });
  return 0;
}
