#include "flow/trace.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace torvel {
namespace {

// Nine significant digits, as printf's %.9g writes them: enough for any single-precision value
// to read back exactly.
void appendReal(std::string& out, double v) {
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 9);
  out.append(buffer, result.ptr);
}

void appendWhole(std::string& out, long v) {
  out += std::to_string(v);
}

}  // namespace

std::string traceHeader() {
  return "step,run,pass,panel,time,trueAnomaly,separation,contact,projectedDistance,"
         "eclipseCase,visibleArea1,visibleArea2,receivedLight,lightComputed,plotX,plotY,flux,"
         "deltaMag";
}

std::string traceRow(const StepRecord& r) {
  const ModelState& m = *r.model;
  std::string out;
  out.reserve(200);
  appendWhole(out, r.step);
  out += ',';
  appendWhole(out, r.run);
  out += ',';
  appendWhole(out, r.pass);
  out += ',';
  appendReal(out, r.panel);
  out += ',';
  appendReal(out, r.time);
  out += ',';
  appendReal(out, r.trueAnomaly);
  out += ',';
  appendReal(out, m.separation);
  out += ',';
  out += m.contact ? '1' : '0';
  out += ',';
  appendReal(out, m.projectedDistance);
  out += ',';
  if (m.lightComputed) appendWhole(out, static_cast<long>(m.eclipseCase));
  out += ',';
  appendReal(out, m.visibleArea1);
  out += ',';
  appendReal(out, m.visibleArea2);
  out += ',';
  appendReal(out, m.receivedLight);
  out += ',';
  out += m.lightComputed ? '1' : '0';
  out += ',';
  if (r.plot) appendReal(out, r.plot->x);
  out += ',';
  if (r.plot) appendReal(out, r.plot->y);
  out += ',';
  // Flux normalised to 1 out of eclipse and the magnitude change, for comparison with other
  // light-curve tools; computed from the stored values and never fed back.
  if (m.lightComputed && r.totalLight != 0) {
    const double flux = static_cast<double>(m.receivedLight) / static_cast<double>(r.totalLight);
    appendReal(out, flux);
    out += ',';
    // Adding 0 turns the -0 of a full flux into 0.
    if (flux > 0) appendReal(out, -2.5 * std::log10(flux) + 0.0);
  } else {
    out += ',';
  }
  return out;
}

TraceFile::~TraceFile() {
  abandon();
}

std::optional<std::string> TraceFile::open(const std::string& path) {
  path_ = path;
  temporary_ = path + ".tmp" + std::to_string(::getpid());
  file_ = std::fopen(temporary_.c_str(), "w");
  if (file_ == nullptr) {
    return "cannot write the trace file '" + path + "': " + std::strerror(errno);
  }
  const std::string header = traceHeader() + "\n";
  if (std::fputs(header.c_str(), file_) < 0) failed_ = true;
  return std::nullopt;
}

void TraceFile::write(const StepRecord& record) {
  if (file_ == nullptr) return;
  const std::string row = traceRow(record) + "\n";
  if (std::fputs(row.c_str(), file_) < 0) failed_ = true;
}

std::optional<std::string> TraceFile::finish() {
  if (file_ == nullptr) return std::nullopt;
  const bool flushed = std::fflush(file_) == 0 && !failed_;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) {
    std::remove(temporary_.c_str());
    return "cannot write the trace file '" + path_ + "'";
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(temporary_.c_str());
    return "cannot write the trace file '" + path_ + "': " + reason;
  }
  return std::nullopt;
}

void TraceFile::abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temporary_.c_str());
}

}  // namespace torvel
