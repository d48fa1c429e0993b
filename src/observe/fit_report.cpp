// SPDX-License-Identifier: MIT
// The fit's result as text: for a reader, as JSON, as CSV rows, and as the command line that
// shows the system. Numbers go through exact decimal conversion, so the texts are the same on
// every build.
#include <cstdint>
#include <string>

#include "numeric/decimal.h"
#include "numeric/real.h"
#include "observe/fit.h"

namespace torvel::observe {
namespace {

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
      return line + decimalText(v.value, 9) + unitOf(v.name) + " (held)\n";
    case Constraint::none:
      return line + "not fixed by these data (" + v.why + "; the fit stopped at " +
             decimalText(v.value, 6) +
             (real::isFinite(v.error) ? ", error " + decimalText(v.error, 2) : "") + ")\n";
    default:
      break;
  }
  line += padded(decimalText(v.value, digitsFor(v)), 16) + "+- " +
          padded(decimalText(v.error, 2) + unitOf(v.name), 14);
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
  return real::isFinite(v) ? decimalText(v, 17) : "null";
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

std::string decimalText(double v, int significant) {
  if (v != v) return "nan";
  if (!real::isFinite(v)) return v > 0 ? "inf" : "-inf";
  if (v == 0) return "0";
  const num::DecimalDigits d = num::toDecimal(Ext(v), significant);
  std::string digits = std::to_string(d.digits);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  const int e = d.exponent;
  const auto count = static_cast<int>(digits.size());
  if (e >= -5 && e < 15) {
    if (e < 0) {
      out += "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
    } else if (count <= e + 1) {
      out += digits + std::string(static_cast<std::size_t>(e + 1 - count), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(e + 1)) + "." +
             digits.substr(static_cast<std::size_t>(e + 1));
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (count > 1) out += "." + digits.substr(1);
  const int a = e < 0 ? -e : e;
  out += std::string(e < 0 ? "e-" : "e+") + (a < 10 ? "0" : "") + std::to_string(a);
  return out;
}

std::string fitCommandLine(const FitResult& result) {
  std::string line = "torvel";
  for (const FittedValue& v : result.parameters) {
    if (v.name == "scale" || v.name == "t0") continue;
    line += " --set " + v.name + "=" + decimalText(v.value, 9);
  }
  return line;
}

std::string fitReport(const FitResult& r) {
  std::string out =
      "Fit of " + std::to_string(r.used) + " points (" + std::to_string(r.leftOut) + " left out";
  out += r.leftOut ? ": a value not a number or a negative error" : "";
  out += "), period " + decimalText(r.period, 12) + " d, loss " + lossName(r.loss) + ", " +
         std::to_string(r.freeParameters) + " free parameters\n";
  out += "chi-square " + decimalText(r.chiSquare, 6) + ", reduced " +
         decimalText(r.reducedChiSquare, 4) + ", rms " + decimalText(r.rms, 3) + " in flux";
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
      out += "  " + c.first + " and " + c.second + ": " + decimalText(c.value, 3) + "\n";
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
    out += decimalText(row.time, 15) + "," + decimalText(row.phase, 15) + "," +
           decimalText(row.observed, 15) + "," + decimalText(row.model, 15) + "," +
           decimalText(row.residual, 15) + "\n";
  }
  return out;
}

}  // namespace torvel::observe
