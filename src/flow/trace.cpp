// SPDX-License-Identifier: MIT
#include "flow/trace.h"

#include <charconv>
#include <cstdio>

#include "numeric/float_text.h"
#include "numeric/numeric.h"

namespace torvel {
namespace {

// Reals get nine significant digits, as printf's %.9g writes them: enough for any
// single-precision value to read back exactly. The cells are written side by side in the row's
// own room and the row is appended to the caller's text in one piece; a caller keeps that text
// from row to row, so a row allocates nothing once the text has grown.
class Row {
 public:
  // A stored value.
  Row& real(float v) {
    separate();
    end_ = num::writeFloat9(end_, v);
    return *this;
  }
  Row& real(std::optional<float> v) {
    if (v) return real(*v);
    separate();
    return *this;
  }
  // A value computed for the trace alone, in double precision.
  Row& real(std::optional<double> v) {
    separate();
    if (v) end_ = num::writeDouble9(end_, *v);
    return *this;
  }
  Row& whole(std::optional<long> v) {
    separate();
    if (v) end_ = std::to_chars(end_, end_ + kWholeMax, *v).ptr;
    return *this;
  }
  void appendTo(std::string& out) const {
    out.append(text_, static_cast<std::size_t>(end_ - text_));
  }

 private:
  static constexpr std::size_t kCells = 19;
  static constexpr std::size_t kWholeMax = 20;  // "-9223372036854775808"
  void separate() {
    if (cells_++ > 0) *end_++ = ',';
  }
  // Every cell at its longest with its comma, and the room the formatters write in.
  char text_[kCells * (kWholeMax + 1) + num::kFloat9Room];
  char* end_ = text_;
  std::size_t cells_ = 0;
};

// The fraction of the period since periapsis, for folding light curves: (time - 1) / 100,
// formed and stored as the program forms its numbers.
float phase(float time) {
  return num::store(num::div(num::widen(time) - 1, 100));
}

}  // namespace

std::string traceHeader() {
  return "step,run,pass,panel,time,trueAnomaly,separation,contact,projectedDistance,"
         "eclipseCase,visibleArea1,visibleArea2,receivedLight,lightComputed,plotX,plotY,flux,"
         "deltaMag,phase";
}

void appendTraceRow(std::string& out, const StepResult& r) {
  const ModelState& m = *r.model;
  const bool lit = m.lightComputed;
  // Flux normalised to 1 out of eclipse and the magnitude change, for comparison with other
  // light-curve tools; computed from the stored values and never fed back.
  std::optional<double> flux, deltaMag;
  if (lit && r.totalLight != 0) {
    flux = static_cast<double>(m.receivedLight) / static_cast<double>(r.totalLight);
    // The logarithm is the program's own, so the column has the same bits on every machine.
    // Adding 0 turns the -0 of a full flux into 0.
    if (*flux > 0) deltaMag = (num::log10(Ext(*flux)) * -2.5).toDouble() + 0.0;
  }
  Row()
      .whole(r.step)
      .whole(r.run)
      .whole(r.pass)
      .real(r.panel)
      .real(r.time)
      .real(r.trueAnomaly)
      .real(m.separation)
      .whole(m.contact ? 1 : 0)
      .real(m.projectedDistance)
      .whole(lit ? std::optional<long>(static_cast<long>(m.eclipseCase)) : std::nullopt)
      .real(m.visibleArea1)
      .real(m.visibleArea2)
      .real(m.receivedLight)
      .whole(lit ? 1 : 0)
      .real(r.point ? std::optional<float>(r.point->x) : std::nullopt)
      .real(r.point ? std::optional<float>(r.point->y) : std::nullopt)
      .real(flux)
      .real(deltaMag)
      .real(phase(r.time))
      .appendTo(out);
}

std::string traceRow(const StepResult& step) {
  std::string row;
  appendTraceRow(row, step);
  return row;
}

std::optional<std::string> TraceFile::open(const std::string& path) {
  auto checked = platform::checkOutput(path);
  if (auto* problem = std::get_if<std::string>(&checked)) {
    return "cannot write the trace file: " + *problem;
  }
  return open(std::get<platform::OutputTarget>(checked));
}

std::optional<std::string> TraceFile::open(const platform::OutputTarget& target) {
  if (auto problem = file_.open(target)) return "cannot write the trace file: " + *problem;
  file_.write(traceHeader() + "\n");
  return std::nullopt;
}

void TraceFile::write(const StepResult& step) {
  if (!isOpen()) return;
  std::string row = traceRow(step);
  row += '\n';
  file_.write(row);
}

std::optional<std::string> TraceFile::finish() {
  if (auto problem = file_.commit()) return "cannot write the trace file: " + *problem;
  return std::nullopt;
}

void TraceFile::abandon() {
  file_.abandon();
}

}  // namespace torvel
