// SPDX-License-Identifier: MIT
// A stdio stream that keeps what is written to it: each write call the stream makes, in order,
// in a log that several such streams may share, so a test sees which stream said what first.
// It can be told to fill up, as a full disk does: it takes bytes up to a limit, in a short
// write if need be, and refuses every write after that.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace torvel::testing {

struct StreamWrite {
  int stream;  // the number given to the stream
  std::string text;
};

class RecordingStream {
 public:
  // Unbuffered, so every write of the program reaches the log as the program made it.
  RecordingStream(std::vector<StreamWrite>& log, int number,
                  std::size_t refuseAfter = std::numeric_limits<std::size_t>::max())
      : log_(log), number_(number), refuseAfter_(refuseAfter) {
    file_ = fopencookie(this, "w", cookie_io_functions_t{nullptr, &write, nullptr, nullptr});
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  RecordingStream(const RecordingStream&) = delete;
  RecordingStream& operator=(const RecordingStream&) = delete;
  ~RecordingStream() {
    if (file_ != nullptr) std::fclose(file_);
  }

  std::FILE* file() const { return file_; }
  std::size_t taken() const { return taken_; }
  int refusals() const { return refusals_; }

 private:
  static ssize_t write(void* cookie, const char* data, std::size_t size) {
    auto& self = *static_cast<RecordingStream*>(cookie);
    if (self.taken_ == self.refuseAfter_ && size > 0) {
      ++self.refusals_;
      errno = EIO;
      return -1;
    }
    if (size > self.refuseAfter_ - self.taken_) size = self.refuseAfter_ - self.taken_;
    self.taken_ += size;
    self.log_.push_back({self.number_, std::string(data, size)});
    return static_cast<ssize_t>(size);
  }

  std::vector<StreamWrite>& log_;
  int number_;
  std::size_t refuseAfter_;
  std::size_t taken_ = 0;
  int refusals_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace torvel::testing
