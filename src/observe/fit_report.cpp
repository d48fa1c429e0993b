// SPDX-License-Identifier: MIT
// The fit's result as text: for a reader, as JSON, as CSV rows, and as the command line that
// shows the system. Numbers are written by observe/numbers.h, so the texts are the same on
// every build; JSON and CSV carry the fewest digits that read back as the same doubles.
#include <algorithm>
#include <string>
#include <vector>

#include "model/parameters.h"
#include "numeric/real.h"
#include "observe/fit.h"
#include "observe/numbers.h"

namespace torvel::observe {
namespace {

std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

const char* unitOf(const std::string& name) {
  if (name == "inclination" || name == "periapsis" || name == "i" || name == "omega") {
    return " degrees";
  }
  if (name == "t0") return " days";
  return "";
}

// The significant digits a value needs beside its error: two of the error, at least six.
int digitsFor(const FittedValue& v) {
  if (!(v.error > 0) || !real::isFinite(v.error) || v.value == 0) return 9;
  int digits = 2;
  for (double ratio = real::fabs(v.value) / v.error; ratio >= 1 && digits < 17; ratio /= 10) {
    ++digits;
  }
  return digits < 6 ? 6 : digits;
}

std::string valueLine(const FittedValue& v) {
  std::string line = "  " + padded(v.name, 14);
  switch (v.constraint) {
    case Constraint::held:
      return line + formatReal(v.value, 9) + unitOf(v.name) + " (held)\n";
    case Constraint::none:
      return line + "not fixed by these data (" + v.why + "; the fit stopped at " +
             formatReal(v.value, 6) +
             (real::isFinite(v.error) ? ", error " + formatReal(v.error, 2) : "") + ")\n";
    default:
      break;
  }
  line += padded(formatReal(v.value, digitsFor(v)), 16) + "+- " +
          padded(formatReal(v.error, 2) + unitOf(v.name), 14);
  if (v.constraint == Constraint::poor) line += " poorly constrained: " + v.why;
  return line + "\n";
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char* const kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xf];
      out += kHex[c & 0xf];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string jsonNumber(double v) {
  return real::isFinite(v) ? formatReal(v) : "null";
}

std::string jsonValues(const std::vector<FittedValue>& values) {
  std::string out = "[";
  for (std::size_t k = 0; k < values.size(); ++k) {
    const FittedValue& v = values[k];
    out += (k ? ",\n    " : "\n    ");
    out += "{\"name\": " + jsonString(v.name) + ", \"value\": " + jsonNumber(v.value) +
           ", \"error\": " + jsonNumber(v.error) + ", \"constraint\": \"" +
           constraintName(v.constraint) + "\", \"why\": " + jsonString(v.why) + "}";
  }
  return out + "\n  ]";
}

}  // namespace

const char* lossName(Loss loss) {
  switch (loss) {
    case Loss::huber:
      return "huber";
    case Loss::cauchy:
      return "cauchy";
    default:
      return "squares";
  }
}

const char* constraintName(Constraint c) {
  switch (c) {
    case Constraint::poor:
      return "poor";
    case Constraint::none:
      return "none";
    case Constraint::held:
      return "held";
    default:
      return "determined";
  }
}

std::optional<Loss> lossNamed(std::string_view name) {
  if (name == "huber") return Loss::huber;
  if (name == "cauchy") return Loss::cauchy;
  return std::nullopt;
}

std::string fitCommandLine(const FitResult& result) {
  std::vector<const FittedValue*> values;
  for (const FittedValue& v : result.parameters) {
    if (v.name != "scale" && v.name != "t0") values.push_back(&v);
  }
  // The program takes the values one after the other by its own rules, and exchanges the
  // stars whenever radius1 becomes the smaller: the order of the radii must never pass through
  // such an exchange on the way from the program's starting radii. The fitted star 1 is the
  // larger, so a radius2 below the middle of the starting radii goes first (it stays below
  // the starting radius1, and radius1 then stays above it); a larger one goes after radius1,
  // which is larger still and so above the starting radius2.
  static const double middle = [] {
    SystemParameters start;
    loadDefaults(start);
    return (static_cast<double>(start.radius1) + static_cast<double>(start.radius2)) / 2 /
           static_cast<double>(start.semimajorAxis);
  }();
  const auto named = [&](const char* name) {
    return std::find_if(values.begin(), values.end(),
                        [&](const FittedValue* v) { return v->name == name; });
  };
  const auto radius1 = named("radius1");
  const auto radius2 = named("radius2");
  if (radius1 != values.end() && radius2 != values.end() && radius2 > radius1 &&
      (*radius2)->value < middle) {
    std::rotate(radius1, radius2, radius2 + 1);
  }
  std::string line = "torvel";
  for (const FittedValue* v : values) line += " --set " + v->name + "=" + formatReal(v->value, 9);
  return line;
}

std::string fitReport(const FitResult& r) {
  std::string out =
      "Fit of " + std::to_string(r.used) + " points (" + std::to_string(r.leftOut) + " left out";
  out += r.leftOut ? ": a value not a number or a negative error" : "";
  out += "), period " + formatReal(r.period) + " d, loss " + lossName(r.loss) + ", " +
         std::to_string(r.freeParameters) + " free parameters\n";
  out += "chi-square " + formatReal(r.chiSquare, 6) + ", reduced " +
         formatReal(r.reducedChiSquare, 4) + ", rms " + formatReal(r.rms, 3) + " in flux";
  if (r.loss != Loss::squares) {
    out += "; the loss weighs " + std::to_string(r.downWeighted) +
           " points at less than half (no point is clipped)";
  }
  out += "\n\nThe system (the program's parameters; errors scaled by the reduced chi-square):\n";
  for (const FittedValue& v : r.parameters) out += valueLine(v);
  out += "\nIn ellc's and JKTEBOP's terms (omega = 180 - periapsis, J = (1 - L1) / L1):\n";
  for (const FittedValue& v : r.ellc) out += valueLine(v);
  if (!r.correlations.empty()) {
    out += "\nStrong correlations:\n";
    for (const auto& c : r.correlations) {
      out += "  " + c.first + " and " + c.second + ": " + formatReal(c.value, 3) + "\n";
    }
  }
  if (!r.notes.empty()) {
    out += "\nNotes:\n";
    for (const std::string& note : r.notes) out += "  " + note + "\n";
  }
  out += "\nTo see it: " + fitCommandLine(r) + "\n";
  return out;
}

std::string fitJson(const FitResult& r) {
  std::string out = "{\n";
  out += "  \"points\": {\"used\": " + std::to_string(r.used) +
         ", \"left_out\": " + std::to_string(r.leftOut) +
         ", \"down_weighted\": " + std::to_string(r.downWeighted) + "},\n";
  out += "  \"period\": " + jsonNumber(r.period) + ",\n";
  out += std::string("  \"loss\": \"") + lossName(r.loss) + "\",\n";
  out += "  \"exposure_samples\": " + std::to_string(r.exposureSamples) + ",\n";
  out += "  \"free_parameters\": " + std::to_string(r.freeParameters) + ",\n";
  out += "  \"chi_square\": " + jsonNumber(r.chiSquare) + ",\n";
  out += "  \"reduced_chi_square\": " + jsonNumber(r.reducedChiSquare) + ",\n";
  out += "  \"rms\": " + jsonNumber(r.rms) + ",\n";
  out += std::string("  \"equal_weights\": ") + (r.equalWeights ? "true" : "false") + ",\n";
  out += std::string("  \"exchanged\": ") + (r.exchanged ? "true" : "false") + ",\n";
  out += "  \"parameters\": " + jsonValues(r.parameters) + ",\n";
  out += "  \"ellc\": " + jsonValues(r.ellc) + ",\n";
  out += "  \"correlations\": [";
  for (std::size_t k = 0; k < r.correlations.size(); ++k) {
    const auto& c = r.correlations[k];
    out += (k ? ", " : "") + std::string("{\"first\": ") + jsonString(c.first) +
           ", \"second\": " + jsonString(c.second) + ", \"value\": " + jsonNumber(c.value) + "}";
  }
  out += "],\n  \"notes\": [";
  for (std::size_t k = 0; k < r.notes.size(); ++k) {
    out += (k ? ", " : "") + jsonString(r.notes[k]);
  }
  out += "],\n  \"command\": " + jsonString(fitCommandLine(r)) + "\n}\n";
  return out;
}

std::string fitCsv(const FitResult& r) {
  std::string out = "time,phase,observed,model,residual\n";
  for (const FitRow& row : r.rows) {
    out += formatReal(row.time) + "," + formatReal(row.phase) + "," + formatReal(row.observed) +
           "," + formatReal(row.model) + "," + formatReal(row.residual) + "\n";
  }
  return out;
}

}  // namespace torvel::observe
