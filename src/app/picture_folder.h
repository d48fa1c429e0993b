// SPDX-License-Identifier: MIT
// The folder the window's picture keys write to when --picture-dir names none: the desktop's
// pictures folder, as the XDG user folders name it (XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, ~/.config/user-dirs.dirs by default), when it exists; else
// the current folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace torvel {

// The pictures folder a user-dirs.dirs text names, read as the XDG user folders are: a line
// XDG_PICTURES_DIR="$HOME/Pictures" (the home folder `home` then) or ="/absolute/path", spaces
// allowed around the "=", a backslash taking the next character as it is, lines starting with
// "#" comments. Any other value (relative, unquoted) is ignored; the last usable line wins.
// None when no line names it.
std::optional<std::string> picturesFolderIn(std::string_view userDirs, std::string_view home);

// What the lookup needs of the machine, so that it can be tried on any.
struct PictureFolderSources {
  std::function<const char*(const char*)> variable;                    // an environment variable
  std::function<std::optional<std::string>(const std::string&)> read;  // a file's text
  std::function<bool(const std::string&)> isFolder;
};

// The default folder of the picture keys: the pictures folder when the home folder is known
// ($HOME, absolute) and the folder named exists; "." otherwise.
std::string defaultPictureFolder(const PictureFolderSources& sources);

// The same on this machine.
std::string defaultPictureFolder();

}  // namespace torvel
