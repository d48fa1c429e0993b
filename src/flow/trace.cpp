#include "flow/trace.h"

#include <charconv>
#include <cstdio>

#include "flow/float_text.h"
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
    end_ = writeFloat9(end_, v);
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
    if (v) end_ = writeDouble9(end_, *v);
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
  static constexpr std::size_t kCells = 18;
  static constexpr std::size_t kWholeMax = 20;  // "-9223372036854775808"
  void separate() {
    if (cells_++ > 0) *end_++ = ',';
  }
  // Every cell at its longest with its comma, and the room the formatters write in.
  char text_[kCells * (kWholeMax + 1) + kFloat9Room];
  char* end_ = text_;
  std::size_t cells_ = 0;
};

}  // namespace

std::string traceHeader() {
  return "step,run,pass,panel,time,trueAnomaly,separation,contact,projectedDistance,"
         "eclipseCase,visibleArea1,visibleArea2,receivedLight,lightComputed,plotX,plotY,flux,"
         "deltaMag";
}

void appendTraceRow(std::string& out, const StepRecord& r) {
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
      .real(r.plot ? std::optional<float>(r.plot->x) : std::nullopt)
      .real(r.plot ? std::optional<float>(r.plot->y) : std::nullopt)
      .real(flux)
      .real(deltaMag)
      .appendTo(out);
}

std::string traceRow(const StepRecord& record) {
  std::string row;
  appendTraceRow(row, record);
  return row;
}

std::optional<std::string> TraceFile::open(const std::string& path) {
  if (auto problem = file_.open(path)) return "cannot write the trace file: " + *problem;
  const std::string header = traceHeader() + "\n";
  std::fputs(header.c_str(), file_.stream());
  return std::nullopt;
}

void TraceFile::write(const StepRecord& record) {
  if (!isOpen()) return;
  row_.clear();
  appendTraceRow(row_, record);
  row_ += '\n';
  std::fwrite(row_.data(), 1, row_.size(), file_.stream());
}

std::optional<std::string> TraceFile::finish() {
  if (auto problem = file_.commit()) return "cannot write the trace file: " + *problem;
  return std::nullopt;
}

void TraceFile::abandon() {
  file_.abandon();
}

}  // namespace torvel
