// SPDX-License-Identifier: MIT
#include "app/picture_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace torvel {
namespace {

// The file's text, or none when it cannot be read; a larger file than any user-dirs.dirs is
// read only in part.
std::optional<std::string> readSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void skipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

bool take(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// The value of one line, if it names the pictures folder in a usable form.
std::optional<std::string> valueOf(std::string_view line, std::string_view home) {
  skipBlanks(line);
  if (!take(line, "XDG_PICTURES_DIR")) return std::nullopt;
  skipBlanks(line);
  if (!take(line, "=")) return std::nullopt;
  skipBlanks(line);
  if (!take(line, "\"")) return std::nullopt;
  std::string folder;
  if (take(line, "$HOME/")) {
    if (home.empty()) return std::nullopt;
    folder = std::string(home) + "/";
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;  // relative, or some other variable: not a form the rules know
  }
  bool closed = false;
  while (!line.empty()) {
    char c = line.front();
    line.remove_prefix(1);
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && !line.empty()) {
      c = line.front();
      line.remove_prefix(1);
    }
    folder += c;
  }
  if (!closed) return std::nullopt;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::optional<std::string> picturesFolderIn(std::string_view userDirs, std::string_view home) {
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  std::optional<std::string> found;
  while (!userDirs.empty()) {
    const std::size_t end = userDirs.find('\n');
    std::string_view line = userDirs.substr(0, end);
    userDirs.remove_prefix(end == std::string_view::npos ? userDirs.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto value = valueOf(line, home)) found = std::move(value);
  }
  return found;
}

std::string defaultPictureFolder(const PictureFolderSources& sources) {
  const char* home = sources.variable("HOME");
  // Without a home folder neither the settings file nor "$HOME/..." can be found.
  if (home == nullptr || home[0] != '/') return ".";
  const char* config = sources.variable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is not valid and is ignored, as the base folder rules say.
  const std::string configFolder =
      config != nullptr && config[0] == '/' ? std::string(config) : std::string(home) + "/.config";
  const auto text = sources.read(configFolder + "/user-dirs.dirs");
  if (!text) return ".";
  auto folder = picturesFolderIn(*text, home);
  if (!folder || !sources.isFolder(*folder)) return ".";
  return *folder;
}

std::string defaultPictureFolder() {
  return defaultPictureFolder(
      {[](const char* name) { return std::getenv(name); }, readSmallFile, isFolder});
}

}  // namespace torvel
