// SPDX-License-Identifier: MIT
// The curve export's writing: whole rows in large writes, every failure said or, for a reader
// that left, a quiet end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "flow/curve.h"

namespace torvel {
namespace {

// A stream that keeps what it is given until a write would bring it past `limit` bytes, and
// from then on refuses every write with `error`, as a full disk does.
struct Sink {
  std::string text;
  std::size_t limit = 0;
  int error = 0;
  bool full = false;
};

std::FILE* openSink(Sink& sink) {
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
    auto* s = static_cast<Sink*>(cookie);
    if (s->full || s->text.size() + size > s->limit) {
      s->full = true;
      errno = s->error;
      return -1;
    }
    s->text.append(data, size);
    return static_cast<ssize_t>(size);
  };
  return fopencookie(&sink, "w", io);
}

std::string run(const CurveOptions& options, Sink& sink, int* status) {
  std::FILE* out = openSink(sink);
  std::FILE* err = std::tmpfile();
  *status = runCurve(options, out, err);
  std::fclose(out);
  std::rewind(err);
  std::string message;
  for (int c; (c = std::fgetc(err)) != EOF;) message += static_cast<char>(c);
  std::fclose(err);
  return message;
}

TEST(CurveOutput, AFailedWriteEndsTheExportWithAMessage) {
  CurveOptions options;
  options.passes = 50;
  Sink all{.text = {}, .limit = std::string::npos, .error = 0, .full = false};
  int status = -1;
  EXPECT_EQ(run(options, all, &status), "");
  EXPECT_EQ(status, 0);
  ASSERT_EQ(all.text.back(), '\n');

  struct Case {
    int error;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {ENOSPC, 1,
       "torvel: cannot write the light curve to standard output: No space left on "
       "device\n"},
      {EIO, 1, "torvel: cannot write the light curve to standard output: Input/output error\n"},
      {EPIPE, 141, ""},
  };
  for (const Case& c : cases) {
    Sink failing{.text = {}, .limit = all.text.size() / 2, .error = c.error, .full = false};
    EXPECT_EQ(run(options, failing, &status), c.message);
    EXPECT_EQ(status, c.status);
    // What did get through is the start of the whole export, never more.
    EXPECT_LT(failing.text.size(), all.text.size());
    EXPECT_EQ(failing.text, all.text.substr(0, failing.text.size()));
  }
}

TEST(CurveOutput, RowsBeforeAFaultAreAllWrittenBeforeTheErrorLine) {
  CurveOptions options;
  options.settings.push_back({3, 1});  // an eccentricity of 1 stops at the first step's end
  Sink sink{.text = {}, .limit = std::string::npos, .error = 0, .full = false};
  int status = -1;
  EXPECT_EQ(run(options, sink, &status), "Error 11  at pgm-ctr: 2121 \n");
  EXPECT_EQ(status, 11);
  int rows = 0;
  for (char c : sink.text) rows += c == '\n';
  EXPECT_EQ(rows, 2);  // the header and the first step
}

}  // namespace
}  // namespace torvel
