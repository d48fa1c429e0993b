// SPDX-License-Identifier: MIT
#include "output/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "output/quoted.h"
#include "platform/signals.h"

namespace torvel::platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// How often a FIFO's open is tried again while nobody reads it.
constexpr int kLookAgainMs = 20;

#ifdef __EMSCRIPTEN__
// Under Node the program runs in a worker thread, and its files through Node's own calls
// (app/web/node-pre.js): a call that blocks there cannot be left, and the main thread ends the
// process itself on a signal the program has not noted, removing the temporaries it was told
// of. The page writes no files and has none of this.
EM_JS(bool, torvel_js_node, (), { return typeof Module.torvelNode != 'undefined'; });
EM_JS(int, torvel_js_open_fifo, (const char* path),
      { return Module.torvelNode.openFifo(UTF8ToString(path)); });
EM_JS(void, torvel_js_lock_temporaries, (), {
  if (typeof Module.torvelNode != 'undefined') Module.torvelNode.lock();
});
EM_JS(void, torvel_js_unlock_temporaries, (), {
  if (typeof Module.torvelNode != 'undefined') Module.torvelNode.unlock();
});
EM_JS(bool, torvel_js_temporary, (const char* name, bool made), {
  return typeof Module.torvelNode == 'undefined' ||
         Module.torvelNode.temporary(UTF8ToString(name), made);
});
#endif

// Held while a temporary is made, published or removed: under Node the main thread ends the
// process only between these, so that a temporary it was not told of is never left, and a file
// is published whole or not at all. Natively a signal the program has not noted ends it at
// once, as its default action does, and the unnamed files vanish with it.
class TemporaryChange {
 public:
#ifdef __EMSCRIPTEN__
  TemporaryChange() {
    torvel_js_lock_temporaries();
  }
  ~TemporaryChange() {
    torvel_js_unlock_temporaries();
  }
#else
  TemporaryChange() = default;
#endif
  TemporaryChange(const TemporaryChange&) = delete;
  TemporaryChange& operator=(const TemporaryChange&) = delete;
};

// Tells the main thread under Node that a named temporary exists (`made`) or is gone; false
// when it cannot keep another name, and the temporary must not be made.
bool tellTemporary([[maybe_unused]] const std::string& name, [[maybe_unused]] bool made) {
#ifdef __EMSCRIPTEN__
  return torvel_js_temporary(name.c_str(), made);
#else
  return true;
#endif
}

std::atomic<bool> g_forceNamed{false};
// The standard descriptors that were not open at the start (bit N for descriptor N).
std::atomic<unsigned> g_heldStandard{0};
std::atomic<long long> g_failAfter{-1};

std::string reason(int error) {
  // The waits of the outputs end with EINTR only for an ending signal.
  if (error == EINTR) return "the wait for it was ended by a signal";
  return std::strerror(error);
}

std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// What tells this process's temporary names from another's: the process id, and under
// WebAssembly, whose process id is always the same, a random number drawn once.
std::string processTag() {
#ifdef __EMSCRIPTEN__
  static const std::string tag = std::to_string(std::random_device{}());
  return tag;
#else
  return std::to_string(::getpid());
#endif
}

// A name beside `target` that the process makes its own with O_EXCL or linkat. A target whose
// own name is near the longest a folder takes gives a shortened stem, so that the temporary
// fits where the target fits.
std::string temporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  std::string suffix = ".";
  suffix.append(processTag()).append(".").append(std::to_string(counter++));
  suffix.append(".tmp");
  const std::size_t slash = target.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const long longest = ::pathconf(folderOf(target).c_str(), _PC_NAME_MAX);
  const std::size_t fits = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
  std::string name = target;
  if (name.size() - nameStart + suffix.size() > fits) {
    name.resize(nameStart + (fits > suffix.size() ? fits - suffix.size() : 0));
  }
  return name + suffix;
}

bool unnamedRefused(int error) {
  // EISDIR and EINVAL come from kernels and filesystems without unnamed files.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The descriptor a path names itself, as the shell hands them out: -, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N; -1 for any other path.
int descriptorOf(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 9) return -1;
    for (const char c : digits)
      if (c < '0' || c > '9') return -1;
    return std::atoi(digits.c_str());
  }
  return -1;
}

// Waits until `fd` takes data (or has failed, which the write then tells); false when an
// ending signal arrives first, which ends a write that would block for ever (a pipe nobody
// reads). Without the signals noted it returns at once and the write blocks as it may. Under
// Node the descriptor does not block: the write itself says EAGAIN and waits (waitForRoom).
bool awaitWritable([[maybe_unused]] int fd) {
#ifdef __EMSCRIPTEN__
  return !endingSignalUnanswered();
#else
  const int wake = signalWakeDescriptor();
  if (wake < 0) return true;
  for (;;) {
    if (endingSignalUnanswered()) return false;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return true;
    if (fds[1].revents != 0) drainSignalWake();
    if (fds[0].revents != 0) return true;
  }
#endif
}

#ifdef __EMSCRIPTEN__
// Under Node: a pipe without room said EAGAIN. Sleeps a little, longer after each try in a
// row (from 50 microseconds up to 20 ms), so a reader that keeps up is not held back and a
// pipe nobody reads costs nothing; a signal ends the sleep.
void waitForRoom(int& tries) {
  constexpr double kShortest = 0.05;
  constexpr double kLongest = 20;
  double ms = kShortest;
  for (int i = 0; i < tries && ms < kLongest; ++i) ms *= 2;
  ++tries;
  sleepUntilSignal(ms < kLongest ? ms : kLongest);
}
#endif

// Opens a FIFO for writing, which waits for a reader. Once an ending signal has been noted it
// waits no more (EINTR): the program is ending, and nobody may ever come to read. A reader can
// come at any time, so the open is tried again whenever the wake descriptor has been quiet
// for a while. Under Node it is tried again every little while, and the descriptor stays
// non-blocking.
#ifdef __EMSCRIPTEN__
int openFifo(const std::string& path) {
  if (!torvel_js_node()) return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  for (;;) {
    const int fd = torvel_js_open_fifo(path.c_str());
    if (fd >= 0) return fd;
    if (-fd != ENXIO) {
      errno = -fd;
      return -1;
    }
    if (endingSignal() != 0) {
      errno = EINTR;
      return -1;
    }
    sleepUntilSignal(kLookAgainMs);
  }
}
#else
int openFifo(const std::string& path) {
  const int wake = signalWakeDescriptor();
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  if (wake < 0) return ::open(path.c_str(), flags);
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO) return -1;
    if (endingSignal() != 0) {
      errno = EINTR;
      return -1;
    }
    pollfd quiet{wake, POLLIN, 0};
    if (::poll(&quiet, 1, kLookAgainMs) > 0) drainSignalWake();
  }
}
#endif

// Follows the symbolic links of a path that names nothing yet to the name the file will take.
std::optional<std::string> followDanglingLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) return std::nullopt;
    const std::string to(link, static_cast<std::size_t>(n));
    if (to.starts_with('/')) {
      path = to;
    } else {
      path = folderOf(path);
      path.append(1, '/').append(to);
    }
  }
  return std::nullopt;
}

// Proves that a file can be made in the folder, leaving nothing behind, and that the
// temporary name the publishing takes fits in a path.
std::optional<std::string> probeFolder(const OutputTarget& target) {
  const std::string folder = folderOf(target.target);
  constexpr std::size_t kLongestSuffix = 26;  // ".PID.N.tmp", each number of 10 digits
  if (target.target.size() + kLongestSuffix >= PATH_MAX) {
    return cannotWrite(target.path, reason(ENAMETOOLONG));
  }
  if (!g_forceNamed.load()) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (!unnamedRefused(errno)) {
      return cannotWrite(target.path, "cannot make a file in the folder " + quotedName(folder) +
                                          ": " + reason(errno));
    }
  }
  const std::string name = temporaryName(target.target);
  [[maybe_unused]] const TemporaryChange change;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return cannotWrite(target.path, "cannot make a file in the folder " + quotedName(folder) +
                                        ": " + reason(errno));
  }
  ::close(fd);
  ::unlink(name.c_str());
  return std::nullopt;
}

}  // namespace

void holdClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held < 0) continue;
    if (held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
    g_heldStandard.fetch_or(1U << fd);
  }
}

std::variant<OutputTarget, std::string> checkOutput(const std::string& path) {
  if (path.empty()) return std::string("no file name given");
  OutputTarget out;
  out.path = path;
  struct stat info {};
  if (const int fd = descriptorOf(path); fd >= 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    const bool held = fd <= 2 && (g_heldStandard.load() >> fd & 1) != 0;
    if (held || flags < 0 || ::fstat(fd, &info) != 0) {
      return cannotWrite(path, "descriptor " + std::to_string(fd) + " is not open");
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
      return cannotWrite(path, "descriptor " + std::to_string(fd) + " is open only for reading");
    }
    out.kind = OutputTarget::Kind::directDescriptor;
    out.descriptor = fd;
    out.device = info.st_dev;
    out.inode = info.st_ino;
    out.characterDevice = S_ISCHR(info.st_mode);
    return out;
  }
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return quotedName(path) + " is a directory";
    out.device = info.st_dev;
    out.inode = info.st_ino;
    if (S_ISREG(info.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr) return cannotWrite(path, reason(errno));
      out.kind = OutputTarget::Kind::replaced;
      out.target = resolved;
      if (auto problem = probeFolder(out)) return *problem;
      return out;
    }
    out.kind = S_ISSOCK(info.st_mode) ? OutputTarget::Kind::socket : OutputTarget::Kind::directPath;
    out.target = path;
    out.characterDevice = S_ISCHR(info.st_mode);
    if (::access(path.c_str(), W_OK) != 0) return cannotWrite(path, reason(errno));
    return out;
  }
  if (errno != ENOENT) return cannotWrite(path, reason(errno));
  // A new file, perhaps at the end of a dangling symbolic link.
  const auto name = followDanglingLinks(path);
  if (!name) return cannotWrite(path, "too many symbolic links");
  const std::string folder = folderOf(*name);
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) {
    if (errno == ENOENT)
      return cannotWrite(path, "the folder " + quotedName(folder) + " does not exist");
    return cannotWrite(path, reason(errno));
  }
  if (!S_ISDIR(folderInfo.st_mode))
    return cannotWrite(path, quotedName(folder) + " is not a folder");
  out.kind = OutputTarget::Kind::replaced;
  out.target = *name;
  out.device = folderInfo.st_dev;
  out.inode = folderInfo.st_ino;
  out.newName = std::filesystem::path(*name).filename().string();
  if (out.newName.empty() || out.newName == "." || out.newName == "..") {
    return quotedName(path) + " is a directory";
  }
  if (auto problem = probeFolder(out)) return *problem;
  return out;
}

std::optional<std::string> checkDistinct(const std::vector<const OutputTarget*>& outputs,
                                         const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      const OutputTarget& a = *outputs[i];
      const OutputTarget& b = *outputs[j];
      if (a.characterDevice || b.characterDevice) continue;
      if (a.device == b.device && a.inode == b.inode && a.newName == b.newName) {
        return names[i] + " and " + names[j] + " name the same file (" + quotedName(a.path) +
               (a.path == b.path ? "" : ", " + quotedName(b.path)) + ")";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> OutputFile::open(const std::string& path) {
  auto checked = checkOutput(path);
  if (auto* problem = std::get_if<std::string>(&checked)) return *problem;
  return open(std::get<OutputTarget>(checked));
}

std::optional<std::string> OutputFile::open(const OutputTarget& target) {
  abandon();
  target_ = target;
  owner_ = ::getpid();
  waited_ = false;
  error_ = 0;
  written_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  switch (target.kind) {
    case OutputTarget::Kind::replaced:
      return openReplaced();
    case OutputTarget::Kind::directPath: {
      struct stat info {};
      fd_ = ::stat(target.target.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)
                ? openFifo(target.target)
                : ::open(target.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      break;
    }
    case OutputTarget::Kind::directDescriptor:
      fd_ = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 3);
      break;
    case OutputTarget::Kind::socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (target.target.size() >= sizeof address.sun_path) {
        return cannotWrite(target.path, "the socket's name is too long");
      }
      std::memcpy(address.sun_path, target.target.c_str(), target.target.size() + 1);
      fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd_ >= 0 &&
          ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        errno = error;
      }
      break;
    }
  }
  if (fd_ < 0) return cannotWrite(target.path, reason(errno));
  // A pipe or a socket may stop taking data: it is written in pieces it takes without
  // blocking, each after a wait that an ending signal can end.
  struct stat info {};
  waited_ = ::fstat(fd_, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
  return std::nullopt;
}

std::optional<std::string> OutputFile::openReplaced() {
  const std::string folder = folderOf(target_.target);
  if (!g_forceNamed.load()) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      unnamed_ = true;
      return std::nullopt;
    }
    if (!unnamedRefused(errno)) return cannotWrite(target_.path, reason(errno));
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = temporaryName(target_.target);
    [[maybe_unused]] const TemporaryChange change;
    if (!tellTemporary(temporary_, true)) break;
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return std::nullopt;
    const int error = errno;
    tellTemporary(temporary_, false);
    if (error != EEXIST) {
      temporary_.clear();
      return cannotWrite(target_.path, reason(error));
    }
  }
  temporary_.clear();
  return cannotWrite(target_.path, "cannot make a temporary file beside it");
}

void OutputFile::setForceNamedTemporary(bool on) {
  g_forceNamed.store(on);
}

void OutputFile::setFailWritesAfter(std::optional<std::size_t> bytes) {
  g_failAfter.store(bytes ? static_cast<long long>(*bytes) : -1);
}

bool OutputFile::foreign() const {
  return ::getpid() != owner_;
}

void OutputFile::write(const void* data, std::size_t size) {
  if (fd_ < 0 || error_ != 0) return;
  const char* bytes = static_cast<const char*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  if (buffer_.size() >= kBufferSize) sendBuffer();
}

bool OutputFile::flush() {
  return fd_ >= 0 && sendBuffer();
}

bool OutputFile::sendBuffer() {
  if (error_ != 0) return false;
  if (foreign()) {
    error_ = ECHILD;
    return false;
  }
  std::size_t sent = 0;
  [[maybe_unused]] int tries = 0;
  while (sent < buffer_.size()) {
    std::size_t n = buffer_.size() - sent;
    if (waited_) {
      if (!awaitWritable(fd_)) {
        error_ = EINTR;
        return false;
      }
      n = std::min<std::size_t>(n, PIPE_BUF);
    }
    if (const long long limit = g_failAfter.load(); limit >= 0) {
      if (written_ + n > static_cast<std::size_t>(limit)) {
        error_ = EIO;
        return false;
      }
    }
    const ssize_t done = ::write(fd_, buffer_.data() + sent, n);
    if (done < 0) {
      if (errno == EINTR) continue;
#ifdef __EMSCRIPTEN__
      if (errno == EAGAIN && waited_) {
        waitForRoom(tries);
        continue;
      }
#endif
      if (errno == EPIPE) noteBrokenPipe();
      error_ = errno;
      return false;
    }
#ifdef __EMSCRIPTEN__
    tries = 0;
#endif
    sent += static_cast<std::size_t>(done);
    written_ += static_cast<std::size_t>(done);
  }
  buffer_.clear();
  return true;
}

std::optional<std::string> OutputFile::failure(const std::string& what, int error) {
  abandon();
  return cannotWrite(target_.path, what.empty() ? reason(error) : what + ": " + reason(error));
}

std::optional<std::string> OutputFile::commit(bool replace) {
  if (fd_ < 0) return std::nullopt;
  if (foreign()) {
    abandon();
    return cannotWrite(target_.path, "not the process that opened it");
  }
  if (!sendBuffer()) return failure("", error_);
  if (target_.kind != OutputTarget::Kind::replaced) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return failure("", errno);
    return std::nullopt;
  }
  // The new file takes the old one's permission bits (and, for root, its owner).
  struct stat old {};
  if (::stat(target_.target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd_, old.st_mode & 07777);
    if (::geteuid() == 0 && ::fchown(fd_, old.st_uid, old.st_gid) == 0) {
      ::fchmod(fd_, old.st_mode & 07777);  // fchown clears the set-id bits
    }
  }
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return failure("", errno);
  if (unnamed_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
      const std::string name = temporaryName(target_.target);
      int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == ENOENT) {  // no /proc: the file itself, where allowed
        linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
      }
      if (linked == 0) {
        temporary_ = name;
        unnamed_ = false;
        break;
      }
      if (errno != EEXIST || attempt == 100) return failure("", errno);
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return failure("", errno);
  int error = 0;
  {
    [[maybe_unused]] const TemporaryChange change;
    if (replace) {
      if (::rename(temporary_.c_str(), target_.target.c_str()) != 0) error = errno;
    } else {
      // A second name that fails when the name is taken, then the temporary one dropped.
      for (int attempt = 0; ::link(temporary_.c_str(), target_.target.c_str()) != 0; ++attempt) {
        const int taken = errno;
        std::string next = taken == EEXIST && another_ && attempt < 100 ? another_() : "";
        if (next.empty()) {
          error = taken;
          break;
        }
        target_.path = target_.target = std::move(next);
      }
      if (error == 0) ::unlink(temporary_.c_str());
    }
    if (error == 0) {
      tellTemporary(temporary_, false);
      temporary_.clear();
    }
  }
  if (error != 0) return failure("", error);
  return std::nullopt;
}

void OutputFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  unnamed_ = false;
  if (!temporary_.empty() && !foreign()) {
    [[maybe_unused]] const TemporaryChange change;
    ::unlink(temporary_.c_str());
    tellTemporary(temporary_, false);
  }
  temporary_.clear();
  buffer_.clear();
}

}  // namespace torvel::platform
