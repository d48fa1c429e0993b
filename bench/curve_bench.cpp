// SPDX-License-Identifier: MIT
// The curve export beside its old form, measured side by side, to a file and into a pipe.
//
// The old form is the export as it was: every real formatted by the general conversion of a
// double (std::to_chars, nine significant digits), each row built in a text of its own, written
// and flushed on its own. The export is the program's own (runCurve): the exact float
// formatter, rows appended to one buffer that is handed on when full. Both compute the same
// default passes through the main cycle, and both must write the very same bytes (checked
// once before timing).
//
// Each iteration runs the old form, then the export, on the same kind of output; the time
// shown is the export's; the counters give both in rows per second and "speedup", the export's
// rows per second over the old form's. The goal is at least 2, to a file and into a pipe.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "flow/curve.h"
#include "flow/main_cycle.h"
#include "flow/simulation.h"
#include "flow/trace.h"
#include "numeric/numeric.h"

namespace torvel {
namespace {

constexpr long kPasses = 20;
constexpr double kRows = kPasses * 199;

// The old row: a text of its own, every real through the double conversion.
class OldRow {
 public:
  OldRow() { text_.reserve(200); }
  OldRow& real(double v) {
    separate();
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 9);
    text_.append(buffer, result.ptr);
    return *this;
  }
  OldRow& real(std::optional<double> v) {
    if (v) return real(*v);
    separate();
    return *this;
  }
  OldRow& whole(std::optional<long> v) {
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

std::string oldRow(const StepResult& r) {
  const ModelState& m = *r.model;
  const bool lit = m.lightComputed;
  std::optional<double> flux, deltaMag;
  if (lit && r.totalLight != 0) {
    flux = static_cast<double>(m.receivedLight) / static_cast<double>(r.totalLight);
    if (*flux > 0) deltaMag = (num::log10(Ext(*flux)) * -2.5).toDouble() + 0.0;
  }
  return OldRow()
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
      .real(num::store(num::div(num::widen(r.time) - 1, 100)))
      .take();
}

class OldCurveView final : public CycleView {
 public:
  OldCurveView(const Simulation& sim, std::FILE* out) : sim_(sim), out_(out) {}
  void show(const StepResult& step) override {
    std::string row = oldRow(step);
    row += '\n';
    std::fwrite(row.data(), 1, row.size(), out_);
    std::fflush(out_);
  }
  std::string pollKey() override {
    const bool last = sim_.passEnds() && sim_.counters().pass >= kPasses;
    return last ? std::string("end") : std::string();
  }

 private:
  const Simulation& sim_;
  std::FILE* out_;
};

void oldCurve(std::FILE* out) {
  std::fputs((traceHeader() + "\n").c_str(), out);
  std::fflush(out);
  Simulation sim;
  OldCurveView view(sim, out);
  runCycle(sim, view);
}

int newCurve(std::FILE* out) {
  CurveOptions options;
  options.passes = kPasses;
  return runCurve(options, out, stderr);
}

// A private folder for the files, removed at the end.
class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/torvel-curve-bench.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (path_.empty()) return;
    for (const char* name : {"/old.csv", "/new.csv"}) ::unlink((path_ + name).c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string slurp(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// The reading end of a pipe, drained by a thread as fast as the writer fills it.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    reader_ = std::thread([fd = fds[0]] {
      char buffer[65536];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
      ::close(fd);
    });
    writer_ = ::fdopen(fds[1], "w");
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    if (writer_ != nullptr) std::fclose(writer_);
    if (reader_.joinable()) reader_.join();
  }
  std::FILE* writer() const { return writer_; }

 private:
  std::FILE* writer_ = nullptr;
  std::thread reader_;
};

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

template <typename Run>
double timed(Run&& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  return seconds(std::chrono::steady_clock::now() - t0);
}

void report(benchmark::State& state, double oldTime, double newTime) {
  const double rows = static_cast<double>(state.iterations()) * kRows;
  state.counters["old_rows_per_s"] = rows / oldTime;
  state.counters["new_rows_per_s"] = rows / newTime;
  state.counters["speedup"] = oldTime / newTime;
}

void BM_CurveToAFileVersusOldForm(benchmark::State& state) {
  const Folder folder;
  if (folder.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string oldPath = folder.path() + "/old.csv", newPath = folder.path() + "/new.csv";
  // Each run writes a fresh file, as `torvel curve > file` does.
  const auto toFile = [](const std::string& path, auto&& write) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    write(f);
    return std::fclose(f) == 0;
  };
  if (!toFile(oldPath, oldCurve) || !toFile(newPath, newCurve) ||
      slurp(oldPath) != slurp(newPath) || slurp(newPath).empty()) {
    state.SkipWithError("the export does not write the old form's bytes");
    return;
  }
  double oldTime = 0, newTime = 0;
  for (auto _ : state) {
    oldTime += timed([&] { toFile(oldPath, oldCurve); });
    const double t = timed([&] { toFile(newPath, newCurve); });
    newTime += t;
    state.SetIterationTime(t);
  }
  report(state, oldTime, newTime);
}
BENCHMARK(BM_CurveToAFileVersusOldForm)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurveIntoAPipeVersusOldForm(benchmark::State& state) {
  Pipe pipe;
  if (pipe.writer() == nullptr) {
    state.SkipWithError("no pipe");
    return;
  }
  double oldTime = 0, newTime = 0;
  for (auto _ : state) {
    oldTime += timed([&] { oldCurve(pipe.writer()); });
    const double t = timed([&] { newCurve(pipe.writer()); });
    newTime += t;
    state.SetIterationTime(t);
  }
  report(state, oldTime, newTime);
}
BENCHMARK(BM_CurveIntoAPipeVersusOldForm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
