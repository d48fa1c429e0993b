// SPDX-License-Identifier: MIT
#include "output/buffered_output.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace torvel::platform {

BufferedOutput::BufferedOutput(std::FILE* stream, std::size_t capacity)
    : stream_(stream), capacity_(capacity) {
  // Room for the capacity and a long piece beyond it, so the text never grows while in use.
  text_.reserve(capacity_ + 4096);
}

bool BufferedOutput::flush() {
  if (error_ == 0) {
    errno = 0;
    const bool written = std::fwrite(text_.data(), 1, text_.size(), stream_) == text_.size() &&
                         std::fflush(stream_) == 0;
    if (!written) {
      error_ = errno != 0 ? errno : EIO;
      // Whatever the stream still holds is dropped, so that no later flush (at the program's
      // end, say) adds a piece out of order after the gap.
      __fpurge(stream_);
    }
  }
  text_.clear();
  return error_ == 0;
}

int outputRefused(int error, std::string_view what, std::FILE* err) {
  if (error == EPIPE) return kReaderGone;
  const std::string object = what.empty() ? std::string() : std::string(what) + " ";
  std::fprintf(err, "torvel: cannot write %sto standard output: %s\n", object.c_str(),
               std::strerror(error));
  return kOutputRefused;
}

}  // namespace torvel::platform
