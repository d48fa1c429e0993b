// SPDX-License-Identifier: MIT
// Text gathered in memory and handed to a stream in large pieces: when the gathered text has
// reached the capacity, and whenever its owner asks (at the end, and before anything is said on
// another stream, so that what was gathered comes first). Writing a stream once per small piece
// costs far more than making the piece; a pipe in particular wakes its reader at every write.
//
// A write the stream refuses is reported to the caller, who decides what it means.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace torvel::platform {

class BufferedOutput {
 public:
  // 64 KiB: a pipe's whole buffer on Linux, and a large write to a file.
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;

  explicit BufferedOutput(std::FILE* stream, std::size_t capacity = kDefaultCapacity);
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  // The text still to be written; whole pieces (rows, lines) are appended to it directly.
  std::string& text() { return text_; }

  // Writes the text on once it has reached the capacity. False when the stream refused it (or
  // refused an earlier piece).
  bool flushIfFull() { return error_ == 0 && text_.size() < capacity_ ? true : flush(); }

  // Writes all the text and flushes the stream, so that it has left the program. False when
  // the stream refused it (or refused an earlier piece): the text is then dropped, and error()
  // tells why.
  bool flush();

  // The errno of the first refused write, 0 while none was refused.
  int error() const { return error_; }

 private:
  std::FILE* stream_;
  std::size_t capacity_;
  std::string text_;
  int error_ = 0;
};

// A command's standard output that refused its text, with the write's errno.
struct OutputRefused {
  int error = 0;
};

// A command's text for standard output, written on in large pieces as BufferedOutput does;
// a refused write throws OutputRefused, which ends the command (see outputRefused).
class CommandOutput {
 public:
  explicit CommandOutput(std::FILE* stream) : out_(stream) {}
  // Whole pieces are appended to text(), then sendIfFull() after each.
  std::string& text() { return out_.text(); }
  void sendIfFull() {
    if (!out_.flushIfFull()) throw OutputRefused{out_.error()};
  }
  void add(std::string_view piece) {
    out_.text() += piece;
    sendIfFull();
  }
  // Everything gathered so far written and flushed: at the end, and before the error line.
  void finish() {
    if (!out_.flush()) throw OutputRefused{out_.error()};
  }

 private:
  BufferedOutput out_;
};

// The statuses of a command whose standard output refused a write: a reader that went away
// (EPIPE) ends it quietly, with the status of a process ended by SIGPIPE; any other refusal is
// said.
inline constexpr int kOutputRefused = 1;
inline constexpr int kReaderGone = 141;

// The status for a refusal with this errno, having said on `err` (unless the reader went away)
// "torvel: cannot write WHAT to standard output: REASON", WHAT left out when empty.
int outputRefused(int error, std::string_view what, std::FILE* err);

}  // namespace torvel::platform
