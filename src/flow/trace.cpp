#include "flow/trace.h"

#include <charconv>
#include <cstdio>

#include "numeric/numeric.h"

namespace torvel {
namespace {

// Reals get nine significant digits, as printf's %.9g writes them: enough for any
// single-precision value to read back exactly.
class Row {
 public:
  Row() { text_.reserve(200); }
  Row& real(double v) {
    separate();
    char buffer[40];
#ifdef __cpp_lib_to_chars
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 9);
    text_.append(buffer, result.ptr);
#else
    // A standard library without the floating-point to_chars (emscripten's): printf's
    // conversion is exact as well.
    const int n = std::snprintf(buffer, sizeof buffer, "%.9g", v);
    text_.append(buffer, static_cast<std::size_t>(n));
#endif
    return *this;
  }
  Row& real(std::optional<double> v) {
    if (v) return real(*v);
    separate();
    return *this;
  }
  Row& whole(std::optional<long> v) {
    separate();
    if (v) text_ += std::to_string(*v);
    return *this;
  }
  std::string take() {
    return std::move(text_);
  }

 private:
  void separate() {
    if (cells_++ > 0) text_ += ',';
  }
  std::string text_;
  int cells_ = 0;
};

}  // namespace

std::string traceHeader() {
  return "step,run,pass,panel,time,trueAnomaly,separation,contact,projectedDistance,"
         "eclipseCase,visibleArea1,visibleArea2,receivedLight,lightComputed,plotX,plotY,flux,"
         "deltaMag";
}

std::string traceRow(const StepRecord& r) {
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
  return Row()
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
      .real(r.plot ? std::optional<double>(r.plot->x) : std::nullopt)
      .real(r.plot ? std::optional<double>(r.plot->y) : std::nullopt)
      .real(flux)
      .real(deltaMag)
      .take();
}

std::optional<std::string> TraceFile::open(const std::string& path) {
  if (auto problem = file_.open(path)) return "cannot write the trace file: " + *problem;
  const std::string header = traceHeader() + "\n";
  std::fputs(header.c_str(), file_.stream());
  return std::nullopt;
}

void TraceFile::write(const StepRecord& record) {
  if (!isOpen()) return;
  std::string row = traceRow(record);
  row += '\n';
  std::fwrite(row.data(), 1, row.size(), file_.stream());
}

std::optional<std::string> TraceFile::finish() {
  if (auto problem = file_.commit()) return "cannot write the trace file: " + *problem;
  return std::nullopt;
}

void TraceFile::abandon() {
  file_.abandon();
}

}  // namespace torvel
