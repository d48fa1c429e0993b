// SPDX-License-Identifier: MIT
// The picture keys' default folder: the desktop's pictures folder as user-dirs.dirs names it,
// else the current folder.
#include "app/picture_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "support/temporary_folder.h"

namespace torvel {
namespace {

// Checks the choice of the default picture folder at three levels. picturesFolderIn is given the
// settings text and a home directly and touches no disk. defaultPictureFolder is then run on a
// machine made of maps, through the lookups that PictureFolderSources carries. Last, it runs
// without arguments on real files, with the process's environment pointed at a fake home and put
// back before the results are compared.
struct UserDirsCase {
  const char* name;
  const char* text;  // user-dirs.dirs
  // Takes the place of $HOME in the text; empty stands for no home.
  const char* home;
  // Unset when no line of the text gives a usable folder.
  std::optional<std::string> folder;
};

// A line that can't be used does not cancel an earlier one: of First, Second and the relative
// Third, the result is Second. Slashes are tidied at both joins, so the home /home/ada/ with
// $HOME/Pictures/ gives /home/ada/Pictures.
TEST(PicturesFolderIn, ReadsTheLineAsTheUserFolderRulesDo) {
  const UserDirsCase cases[] = {
      {"the $HOME form", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ada",
       "/home/ada/Pictures"},
      {"an absolute folder", "XDG_PICTURES_DIR=\"/srv/photos\"\n", "/home/ada", "/srv/photos"},
      {"among the other folders, as xdg-user-dirs writes the file",
       "# This file is written by xdg-user-dirs-update\n"
       "# If you want to change or add directories, just edit the line you're\n"
       "# interested in. All local changes will be retained on the next run.\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
       "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       "/home/ada", "/home/ada/Bilder"},
      {"blanks around the sign, a Windows line end", "  XDG_PICTURES_DIR \t= \"$HOME/P\"\r\n",
       "/home/ada", "/home/ada/P"},
      {"a space and an escaped quote in the name", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"",
       "/home/ada", "/home/ada/My \"Pics\""},
      {"a trailing slash, and a home given with one", "XDG_PICTURES_DIR=\"$HOME/Pictures/\"",
       "/home/ada/", "/home/ada/Pictures"},
      {"the last usable line wins",
       "XDG_PICTURES_DIR=\"$HOME/First\"\nXDG_PICTURES_DIR=\"$HOME/Second\"\n"
       "XDG_PICTURES_DIR=\"Third\"\n",
       "/home/ada", "/home/ada/Second"},
      {"no entry", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/ada", std::nullopt},
      {"an empty file", "", "/home/ada", std::nullopt},
      {"a comment line", "# XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ada", std::nullopt},
      {"a relative value", "XDG_PICTURES_DIR=\"Pictures\"\n", "/home/ada", std::nullopt},
      {"another variable", "XDG_PICTURES_DIR=\"$XDG_DATA_HOME/p\"\n", "/home/ada", std::nullopt},
      {"$HOME alone", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ada", std::nullopt},
      {"no quotes", "XDG_PICTURES_DIR=$HOME/Pictures\n", "/home/ada", std::nullopt},
      {"no closing quote", "XDG_PICTURES_DIR=\"$HOME/Pictures\n", "/home/ada", std::nullopt},
      {"a longer name", "XDG_PICTURES_DIRS=\"/p\"\n", "/home/ada", std::nullopt},
      {"the $HOME form without a home", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "", std::nullopt},
  };
  // The cases share one test, so the name in the message tells which one failed; the loop goes on
  // to the rest.
  for (const auto& c : cases) {
    EXPECT_EQ(picturesFolderIn(c.text, c.home), c.folder) << c.name;
  }
}

// A machine of the test's own making: its environment, its files and its folders.
struct FakeMachine {
  // A name left out is an unset variable, which differs from one present with an empty value.
  std::map<std::string, std::string> variables;
  std::map<std::string, std::string> files;
  // Only the folders listed here exist; a path in files does not make its parent folder exist.
  std::set<std::string> folders;

  // The lambdas hold a pointer to this machine, so it must outlive the sources and stay unchanged
  // while a returned variable's text is in use.
  PictureFolderSources sources() const {
    return {[this](const char* name) -> const char* {
              const auto it = variables.find(name);
              // Null for an unset variable, as getenv gives.
              return it == variables.end() ? nullptr : it->second.c_str();
            },
            [this](const std::string& path) -> std::optional<std::string> {
              const auto it = files.find(path);
              // No file is told apart from an empty file, which would give an empty string.
              if (it == files.end()) return std::nullopt;
              return it->second;
            },
            [this](const std::string& path) { return folders.count(path) != 0; }};
  }
};

struct MachineCase {
  const char* name;
  FakeMachine machine;
  std::string folder;
};

// Several cases offer a tempting wrong answer. With XDG_CONFIG_HOME set, the file under the home
// holds no usable line, so reading it would give the current folder. With an empty HOME, both
// /.config/user-dirs.dirs and /Pictures exist, so plainly joining the paths would find a folder
// where "." is expected. Without HOME, even an absolute folder that exists is not used.
TEST(DefaultPictureFolder, IsThePicturesFolderWhenItExistsElseTheCurrentFolder) {
  const std::string dirs = "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
  const MachineCase cases[] = {
      {"the folder of ~/.config/user-dirs.dirs",
       {{{"HOME", "/home/ada"}},
        {{"/home/ada/.config/user-dirs.dirs", dirs}},
        {"/home/ada/Pictures"}},
       "/home/ada/Pictures"},
      {"the file in XDG_CONFIG_HOME",
       {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/etc/ada"}},
        {{"/etc/ada/user-dirs.dirs", dirs}, {"/home/ada/.config/user-dirs.dirs", "nothing"}},
        {"/home/ada/Pictures"}},
       "/home/ada/Pictures"},
      {"a relative XDG_CONFIG_HOME is ignored",
       {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "conf"}},
        {{"/home/ada/.config/user-dirs.dirs", dirs}},
        {"/home/ada/Pictures"}},
       "/home/ada/Pictures"},
      {"the folder named does not exist",
       {{{"HOME", "/home/ada"}}, {{"/home/ada/.config/user-dirs.dirs", dirs}}, {}},
       "."},
      {"no user-dirs.dirs", {{{"HOME", "/home/ada"}}, {}, {"/home/ada/Pictures"}}, "."},
      {"no entry in it",
       {{{"HOME", "/home/ada"}},
        {{"/home/ada/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n"}},
        {"/home/ada/Pictures", "/home/ada/Music"}},
       "."},
      {"no HOME, even with the settings' folder named",
       {{{"XDG_CONFIG_HOME", "/etc/ada"}},
        {{"/etc/ada/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/p\"\n"}},
        {"/srv/p"}},
       "."},
      {"an empty HOME", {{{"HOME", ""}}, {{"/.config/user-dirs.dirs", dirs}}, {"/Pictures"}}, "."},
      {"a relative HOME", {{{"HOME", "ada"}}, {{"ada/.config/user-dirs.dirs", dirs}}, {}}, "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultPictureFolder(c.machine.sources()), c.folder) << c.name;
  }
}

class DefaultPictureFolderOnThisMachine : public testing::TemporaryFolderTest {};

// The real files and folders of a fake home, through the process's environment.
TEST_F(DefaultPictureFolderOnThisMachine, ReadsTheFakeHomesSettingsAndChecksTheFolder) {
  const std::string home = file("home");
  std::filesystem::create_directories(home + "/.config");
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // it is read below.
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const char* oldHome = std::getenv("HOME");
  // Copied into a string because setenv and unsetenv below may invalidate the pointer from getenv.
  // An unset variable is kept as nullopt, apart from an empty one.
  const std::optional<std::string> savedHome =
      oldHome != nullptr ? std::optional<std::string>(oldHome) : std::nullopt;
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> savedConfig =
      oldConfig != nullptr ? std::optional<std::string>(oldConfig) : std::nullopt;
  setenv("HOME", home.c_str(), 1);
  // An absolute value left in the environment would lead the search away from the fake home's
  // .config.
  unsetenv("XDG_CONFIG_HOME");
  // The settings already name Bilder, but the folder is not made until the next line, so this call
  // must fall back.
  const std::string missing = defaultPictureFolder();
  std::filesystem::create_directory(home + "/Bilder");
  const std::string present = defaultPictureFolder();
  // The environment belongs to the whole process, so it is put back for the tests that run after
  // this one.
  if (savedHome) {
    setenv("HOME", savedHome->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  // Needs no else: a variable that was unset before is still unset from above.
  if (savedConfig) setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
  // Compared only now, so that a failed check cannot leave the fake home in place.
  EXPECT_EQ(missing, ".");
  EXPECT_EQ(present, home + "/Bilder");
}

}  // namespace
}  // namespace torvel
