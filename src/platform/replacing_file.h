// A file written under a temporary name beside its final one and renamed into place only when
// it is complete, so that no half-written picture or trace ever stands under the name asked for.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace torvel::platform {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // An unfinished file is removed.
  ~ReplacingFile() { abandon(); }

  // Creates the temporary file (new, never overwriting anything); a message on failure.
  std::optional<std::string> open(const std::string& path);
  // The stream to write to while the file is open, else nullptr.
  std::FILE* stream() const { return file_; }
  // Flushes, closes and renames the file into place; on failure removes it and says why.
  std::optional<std::string> commit();
  // Removes the temporary file without publishing it.
  void abandon();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temporary_;
};

}  // namespace torvel::platform
