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

}  // namespace torvel::platform
