// SPDX-License-Identifier: MIT
// How the curve command hands its rows on: in large writes of whole rows, and all of them before
// the error line of a stop, on the other stream. (A refused write: curve_output_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/curve.h"
#include "flow/trace.h"
#include "output/buffered_output.h"
#include "support/recording_stream.h"
#include "support/typed_value.h"

namespace torvel {
namespace {

using testing::RecordingStream;
using testing::StreamWrite;

constexpr int kOut = 1, kErr = 2;

int lineCount(const std::string& text) {
  int n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

std::string textOf(const std::vector<StreamWrite>& log, int stream) {
  std::string text;
  for (const StreamWrite& w : log) {
    if (w.stream == stream) text += w.text;
  }
  return text;
}

CurveOptions options(long passes, std::vector<ParameterSetting> settings = {}) {
  CurveOptions o;
  o.passes = passes;
  o.settings = std::move(settings);
  return o;
}

TEST(CurveRowsTest, RowsLeaveInLargeWritesAndAllOfThemByTheEnd) {
  std::vector<StreamWrite> log;
  RecordingStream out(log, kOut), err(log, kErr);
  ASSERT_EQ(runCurve(options(20), out.file(), err.file()), 0);
  const std::string text = textOf(log, kOut);
  EXPECT_EQ(lineCount(text), 1 + 20 * 199);
  EXPECT_EQ(text.rfind(traceHeader() + "\n1,1,1,", 0), 0U);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(textOf(log, kErr), "");
  // Every write but the last is a full buffer of whole rows.
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    EXPECT_GE(log[i].text.size(), platform::BufferedOutput::kDefaultCapacity);
    EXPECT_EQ(log[i].text.back(), '\n');
  }
  EXPECT_LE(log.size(), text.size() / platform::BufferedOutput::kDefaultCapacity + 1);
}

TEST(CurveRowsTest, TheRowsBeforeAStopAreWrittenBeforeItsErrorLine) {
  const struct {
    const char* value;
    int status;
    int rows;
  } cases[] = {{"1", 11, 1}, {"1.5", 5, 1}, {"-1", 11, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<StreamWrite> log;
    RecordingStream out(log, kOut), err(log, kErr);
    EXPECT_EQ(runCurve(options(3, {{3, testing::typedValue(c.value)}}), out.file(), err.file()),
              c.status);
    ASSERT_FALSE(log.empty());
    // The rows, then the error line, and nothing after it.
    EXPECT_EQ(log.back().stream, kErr);
    EXPECT_EQ(log.back().text.rfind("Error ", 0), 0U);
    EXPECT_EQ(lineCount(textOf(log, kOut)), 1 + c.rows);
    for (std::size_t i = 0; i + 1 < log.size(); ++i) EXPECT_EQ(log[i].stream, kOut);
  }
}

}  // namespace
}  // namespace torvel
