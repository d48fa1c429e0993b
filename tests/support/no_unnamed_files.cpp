// SPDX-License-Identifier: MIT
// Preloaded into the program by the tests of its endings (LD_PRELOAD): a filesystem without
// unnamed files, where open with O_TMPFILE fails with EOPNOTSUPP and every output takes a
// named temporary; and a check that the ending signals are noted before the program makes its
// first file, since a file made while a signal would still kill the program can be left
// behind. A file made too early ends the program with status 99 and a line on standard error.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <initializer_list>

namespace {

constexpr int kMadeTooEarly = 99;

using Open = int (*)(const char*, int, ...);

int checkedOpen(const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if ((flags & O_CREAT) != 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      struct sigaction action {};
      if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
        static const char kLine[] = "a file was made before the ending signals were noted\n";
        (void)!::write(2, kLine, sizeof kLine - 1);
        ::_exit(kMadeTooEarly);
      }
    }
  }
  auto* real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
  return real(path, flags, mode);
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return checkedOpen(path, flags, mode);
}

// The same function under its large-file name (one and the same on 64-bit Linux).
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
