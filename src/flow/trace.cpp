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
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 9);
    text_.append(buffer, result.ptr);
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
  std::string take() { return std::move(text_); }

 private:
  void separate() {
    if (cells_++ > 0) text_ += ',';
  }
  std::string text_;
  int cells_ = 0;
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

std::string traceRow(const StepResult& r) {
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
      .real(r.point ? std::optional<double>(r.point->x) : std::nullopt)
      .real(r.point ? std::optional<double>(r.point->y) : std::nullopt)
      .real(flux)
      .real(deltaMag)
      .real(phase(r.time))
      .take();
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
