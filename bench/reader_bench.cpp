// SPDX-License-Identifier: MIT
// Reading an observed light curve, in rows a second: a file of a million rows in the columns of
// the K2 demonstration data (time, magnitude, its error, a flag, a phase), read from its path,
// and the same text from memory, which leaves the file system out. A quarter of the rows are
// in eclipse, so the magnitudes are not all near 0; one row in a hundred is flagged.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>

#include "observe/reader.h"

namespace torvel {
namespace {

constexpr long kRows = 1'000'000;

// The text of the file, as an observer's program would write it.
const std::string& curveText() {
  static const std::string text = [] {
    std::string out = "# BJD-2450000   mag       e_mag      Flag   Phase\n";
    out.reserve(static_cast<std::size_t>(kRows) * 56);
    char row[96];
    for (long k = 0; k < kRows; ++k) {
      const double time = 7064.068193 + static_cast<double>(k) * 0.020432;
      const double phase = static_cast<double>(k % 1000) / 1000.0;
      const double mag = phase < 0.25 ? 0.3 * phase : -0.0019 + 1e-4 * static_cast<double>(k % 7);
      const int flag = k % 100 == 0 ? -1 : static_cast<int>(k % 6);
      const int length = std::snprintf(row, sizeof row, "  %.6f   %+.4f   %.5f    %d      %.5f\n",
                                       time, mag, 0.00097, flag, phase);
      out.append(row, static_cast<std::size_t>(length));
    }
    return out;
  }();
  return text;
}

// The text written once to a private temporary file, removed at the end of the run.
class CurveFile {
 public:
  CurveFile() {
    dir_ = std::filesystem::temp_directory_path() /
           ("torvel-reader-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "curve.txt").string();
    std::ofstream(path_, std::ios::binary) << curveText();
  }
  ~CurveFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  CurveFile(const CurveFile&) = delete;
  CurveFile& operator=(const CurveFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

const observe::ColumnChoice& k2Columns() {
  static const observe::ColumnChoice choice = *observe::parseColumns("time,mag,error,flag").choice;
  return choice;
}

void BM_ReadCurveFromAFile(benchmark::State& state) {
  static const CurveFile file;
  std::size_t points = 0;
  for (auto _ : state) {
    const observe::ObservedCurve curve = observe::readCurve(file.path(), k2Columns());
    points = curve.points.size();
    benchmark::DoNotOptimize(curve.points.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(curveText().size()));
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ReadCurveFromAFile)->Unit(benchmark::kMillisecond);

// A stream over text in memory, without a copy of it.
class MemoryBuffer : public std::streambuf {
 public:
  explicit MemoryBuffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

void BM_ReadCurveFromMemory(benchmark::State& state) {
  const std::string& text = curveText();
  for (auto _ : state) {
    MemoryBuffer buffer(text);
    std::istream in(&buffer);
    const observe::ObservedCurve curve = observe::readCurve(in, "memory", k2Columns());
    benchmark::DoNotOptimize(curve.points.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_ReadCurveFromMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
