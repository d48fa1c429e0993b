// SPDX-License-Identifier: MIT
// The one way the program writes its files: captures, traces and recordings.
//
// A regular file, or a name that does not exist yet, is replaced atomically: the data go to an
// unnamed file in the target's folder (O_TMPFILE), which is linked in under the final name only
// when everything is written, flushed and closed without fault; a failure leaves the old file
// untouched. Where the filesystem refuses unnamed files, a named temporary beside the target
// takes their place, and every ending the program can catch removes it. A symbolic link is
// followed and the file it points to replaced; the replaced file keeps its permission bits.
//
// Anything else is written directly and never replaced: character devices, FIFOs, sockets,
// everything under /dev and /proc, and `-` for standard output (/dev/stdout, /dev/stderr and
// /dev/fd/N write to the descriptor itself, as the shell set it up).
//
// Every write, flush and close is checked; the first failure is kept and reported, in one line
// that names the path and the reason, by commit().
//
// Only the process that opened a file writes, publishes or removes it: in a child forked
// since (SDL shows its message box from one, which Xlib may end with exit()), the file is only
// closed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvel::platform {

// What a path names as an output, found out before anything is computed.
struct OutputTarget {
  enum class Kind { replaced, directPath, directDescriptor, socket };
  Kind kind = Kind::replaced;
  std::string path;     // as given, for messages
  std::string target;   // replaced: the file to replace (links followed); direct: what to open
  int descriptor = -1;  // directDescriptor: the descriptor written to
  // Identity, to find two outputs that name one file: the file's own, or for a new file its
  // folder's and its name.
  dev_t device = 0;
  ino_t inode = 0;
  std::string newName;
  bool characterDevice = false;
};

// Gives each of the standard descriptors 0, 1 and 2 that is not open a place holder: /dev/null
// opened the other way round (for writing on 0, for reading on 1 and 2), so that reads and
// writes there fail as on a closed descriptor, while no file the program opens can take the
// number and receive what was meant for standard output or error. checkOutput still refuses
// such a descriptor as not open. Called once, before anything is opened.
void holdClosedStandardDescriptors();

// Checks a path for an output: a missing or unwritable folder, a directory, a missing device
// and an empty name are refused with a message.
std::variant<OutputTarget, std::string> checkOutput(const std::string& path);

// A message when two of the outputs name the same file (character devices such as /dev/null
// may be named more than once); `names` are the option names shown in the message.
std::optional<std::string> checkDistinct(const std::vector<const OutputTarget*>& outputs,
                                         const std::vector<std::string>& names);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An unfinished file is removed (a direct output is only closed).
  ~OutputFile() { abandon(); }

  // Checks the path and opens the output; a message on failure.
  std::optional<std::string> open(const std::string& path);
  std::optional<std::string> open(const OutputTarget& target);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return target_.path; }

  // Buffered writes; after the first failure nothing more is written, and commit reports it.
  void write(const void* data, std::size_t size);
  void write(std::string_view text) { write(text.data(), text.size()); }
  // Sends the buffer on now; false once anything has failed.
  bool flush();
  bool failed() const { return error_ != 0; }

  // Flushes and closes the file and, for a replaced file, links it in under its name; on any
  // failure removes what was written and says why. Does nothing when not open. With `replace`
  // false an existing file of that name is never replaced: the commit fails instead.
  std::optional<std::string> commit(bool replace = true);
  // For a commit that never replaces: when the name has been taken since the file was opened,
  // the file goes under the next name this gives (in the same folder) instead of being lost,
  // and path() names it. An empty name gives up.
  void whenNameTaken(std::function<std::string()> another) { another_ = std::move(another); }
  // Removes what was written without publishing it.
  void abandon();

  // For the tests: take a named temporary as if the filesystem refused unnamed files, and make
  // the write that would bring the total written past `bytes` fail with EIO.
  static void setForceNamedTemporary(bool on);
  static void setFailWritesAfter(std::optional<std::size_t> bytes);

 private:
  std::optional<std::string> openReplaced();
  std::optional<std::string> failure(const std::string& what, int error);
  bool sendBuffer();
  // True in a process other than the one that opened the file.
  bool foreign() const;

  OutputTarget target_;
  int fd_ = -1;
  pid_t owner_ = 0;
  bool waited_ = false;    // a pipe or socket: each write waits for room first
  bool unnamed_ = false;   // an O_TMPFILE file, not yet linked
  std::string temporary_;  // the named temporary, when there is one
  std::vector<char> buffer_;
  std::size_t written_ = 0;
  int error_ = 0;
  std::function<std::string()> another_;
};

}  // namespace torvel::platform
