// SPDX-License-Identifier: MIT
// The fit of HD 23642's K2 curve from no guess, the global stage included: 2,804 points, each
// integrated over its 1766 s exposure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/decimal.h"
#include "numeric/numeric.h"
#include "observe/fit.h"

namespace torvel {
namespace {

double decimalValue(const std::string& text) {
  bool negative = false;
  std::size_t k = 0;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  std::uint64_t digits = 0;
  int power = 0;
  bool point = false;
  for (; k < text.size(); ++k) {
    if (text[k] == '.') {
      point = true;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(text[k] - '0');
    if (point) --power;
  }
  return num::fromDecimal(negative, digits, power).toDouble();
}

std::vector<observe::Observation> curve() {
  std::ifstream in("data/hd23642-k2.txt");
  if (!in) in.open("tests/observe/data/hd23642-k2.txt");
  std::vector<observe::Observation> points;
  std::string line;
  const Ext log2Of10 = num::log2(Ext(10.0));
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string time, mag, error, flag;
    fields >> time >> mag >> error >> flag;
    if (flag.empty() || flag[0] == '-') continue;
    const double flux = num::exp2(Ext(-0.4) * Ext(decimalValue(mag)) * log2Of10).toDouble();
    points.push_back(
        {decimalValue(time), flux, 0.4 * 2.302585092994045684 * flux * decimalValue(error)});
  }
  return points;
}

void BM_FitHd23642(benchmark::State& state) {
  const std::vector<observe::Observation> points = curve();
  if (points.empty()) {
    state.SkipWithError("run from the source folder: data/hd23642-k2.txt not found");
    return;
  }
  observe::FitOptions options;
  options.period = 2.4611357;
  options.exposure = 1766;
  for (auto _ : state) {
    const observe::FitResult r = observe::fitLightCurve(points, options);
    benchmark::DoNotOptimize(r.chiSquare);
  }
}
BENCHMARK(BM_FitHd23642)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
