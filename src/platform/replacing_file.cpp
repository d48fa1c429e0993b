/*
 * Output goes to a temporary stream that open() creates, the caller fills and commit() renames
 * over the final path. A non-null file_ marks a pending temporary; without one, commit() and
 * abandon() do nothing. Failures come back as text, success as nullopt.
 */
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace torvel::platform {
namespace {

std::string systemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> ReplacingFile::open(const std::string& path) {
  // Must run before temporary_ is overwritten, or a pending file's name would be lost and it could
  // not be removed.
  abandon();
  path_ = path;
  // The process id and a counter give a name of its own; O_EXCL makes sure it is new.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Path a.png, process 42 and counter 0 give a.png.42.0.tmp, in the target's own directory.
    temporary_ = path + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file_ = ::fdopen(fd, "wb");
      if (file_ != nullptr) return std::nullopt;
      const int error = errno;
      ::close(fd);
      ::unlink(temporary_.c_str());
      return systemError("cannot create " + path, error);
    }
    if (errno != EEXIST) return systemError("cannot create " + path, errno);
  }
  return "cannot create a temporary file beside " + path;
}

std::optional<std::string> ReplacingFile::commit() {
  if (file_ == nullptr) return std::nullopt;
  // ferror also catches a write that failed earlier, even when this last flush succeeds.
  const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(file_) == 0;
  const int closeError = errno;
  file_ = nullptr;
  if (!written || !closed) {
    ::unlink(temporary_.c_str());
    return systemError("cannot write " + path_, !written ? writeError : closeError);
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    const int renameError = errno;
    ::unlink(temporary_.c_str());
    return systemError("cannot write " + path_, renameError);
  }
  return std::nullopt;
}

void ReplacingFile::abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temporary_.c_str());
}

}  // namespace torvel::platform
