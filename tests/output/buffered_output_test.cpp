// SPDX-License-Identifier: MIT
// Text gathered and handed on in large pieces: nothing leaves before the buffer is full or the
// owner flushes, everything leaves in order, and a refused write is reported.
#include "output/buffered_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_stream.h"

namespace torvel::platform {
namespace {

using testing::RecordingStream;
using testing::StreamWrite;

std::string joined(const std::vector<StreamWrite>& log) {
  std::string text;
  for (const StreamWrite& w : log) text += w.text;
  return text;
}

struct PieceCase {
  std::size_t capacity;
  std::size_t pieceLength;
  int pieces;
  std::size_t writesBeforeFlush;  // the buffer filled this often
};

TEST(BufferedOutputTest, WritesOnlyWhenFullAndWhenFlushedEverythingInOrder) {
  const PieceCase cases[] = {
      {100, 10, 9, 0},   // never full
      {100, 10, 10, 1},  // full exactly at the last piece
      {100, 10, 35, 3},  // full three times, half a buffer left
      {100, 7, 30, 2},   // pieces that do not divide the capacity: 105 and 105 bytes
      {100, 250, 3, 3},  // pieces longer than the buffer go at once
      {64 * 1024, 150, 1000, 2},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.capacity << " " << c.pieceLength << " " << c.pieces);
    std::vector<StreamWrite> log;
    RecordingStream stream(log, 1);
    BufferedOutput out(stream.file(), c.capacity);
    std::string expected;
    for (int i = 0; i < c.pieces; ++i) {
      const std::string piece(c.pieceLength - 1, static_cast<char>('a' + i % 26));
      out.text() += piece;
      out.text() += '\n';
      expected += piece + '\n';
      ASSERT_TRUE(out.flushIfFull());
      // What is held back is less than a buffer, and what left is the text's beginning.
      EXPECT_LT(out.text().size(), c.capacity);
      EXPECT_EQ(joined(log) + out.text(), expected);
    }
    EXPECT_EQ(log.size(), c.writesBeforeFlush);
    for (const StreamWrite& w : log) EXPECT_GE(w.text.size(), c.capacity);
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(joined(log), expected);
    EXPECT_TRUE(out.text().empty());
    EXPECT_EQ(out.error(), 0);
    ASSERT_TRUE(out.flush());  // nothing left: nothing more written
    EXPECT_EQ(joined(log), expected);
  }
}

TEST(BufferedOutputTest, AFlushBeforeTheBufferIsFullSendsWhatIsGathered) {
  std::vector<StreamWrite> log;
  RecordingStream stream(log, 1);
  BufferedOutput out(stream.file());
  out.text() += "first\n";
  ASSERT_TRUE(out.flushIfFull());
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(out.flush());
  ASSERT_EQ(log.size(), 1U);
  EXPECT_EQ(log[0].text, "first\n");
}

TEST(BufferedOutputTest, ARefusedWriteIsReportedAndNothingIsWrittenAfterIt) {
  std::vector<StreamWrite> log;
  RecordingStream stream(log, 1, 250);
  BufferedOutput out(stream.file(), 100);
  bool refused = false;
  int piecesAdded = 0;
  for (; piecesAdded < 100 && !refused; ++piecesAdded) {
    out.text() += std::string(49, 'x') + '\n';
    refused = !out.flushIfFull();
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(piecesAdded, 6);  // the third 100 bytes go only in part
  EXPECT_EQ(out.error(), EIO);
  EXPECT_EQ(stream.taken(), 250U);
  const int refusals = stream.refusals();
  // Later text is dropped, never written out of order after the gap.
  out.text() += "later\n";
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.flushIfFull());
  EXPECT_EQ(out.error(), EIO);
  EXPECT_EQ(stream.refusals(), refusals);
  EXPECT_EQ(stream.taken(), 250U);
  EXPECT_TRUE(out.text().empty());
}

}  // namespace
}  // namespace torvel::platform
