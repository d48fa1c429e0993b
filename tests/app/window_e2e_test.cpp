// SPDX-License-Identifier: MIT
// The window in a real X server, used as a person uses it: xdotool types into it, screenshots
// are read from the X server, and what it shows is compared pixel for pixel with the headless
// run of the same keys. The window tests use the display named by DISPLAY and skip
// without one (the test command starts Xvfb); the last test needs no display at all.
//
// Every window runs at --scale 1 --aspect 1:1, where the window shows the page pixel for
// pixel. Runs are made comparable by their steps: the window writes a trace, and its row count
// says how many steps ran, which the headless run then repeats with a {wait N}.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/x11_window.h"
#include "flow/trace.h"
#include "output/picture.h"
#include "output/png.h"
#include "support/gif_frames.h"
#include "support/page_picture.h"
#include "support/page_text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using torvel::platform::kPageHeight;
using torvel::platform::kPageWidth;
using torvel::platform::Page;
using torvel::testing::pictureOf;
using torvel::testing::rowTrimmed;

// Generous limits: the tests may share a slow machine with other work.
constexpr auto kAppearLimit = 30s;  // until the window is on the screen
constexpr auto kShowLimit = 15s;    // until the window shows what was typed
constexpr auto kEndLimit = 60s;     // until the program has ended
constexpr auto kToolLimit = 30s;    // one xdotool command
constexpr auto kPollInterval = 20ms;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

struct Ending {
  int status = -1;  // the exit status; -1 when a signal killed the process
  int signal = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system time of the process
};

// The program file a command names: a path as it is, a bare name looked up in PATH.
std::string resolve(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

// A child process; killed and reaped when the object goes, however the test ends (and killed
// by the system should the test program itself die).
class Child {
 public:
  // argv[0] is looked up in PATH. Standard input is /dev/null; the outputs go to the files
  // named (or to /dev/null when a name is empty).
  Child(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
        char** env = environ, const std::string& folder = "") {
    // A cross build's tests run under an emulator, which must start the program as well.
    std::vector<std::string> words;
    std::istringstream runner(TORVEL_RUNNER);
    if (argv.at(0) == TORVEL_BINARY) {
      for (std::string word; runner >> word;) words.push_back(word);
    }
    const bool emulated = !words.empty();
    words.insert(words.end(), argv.begin(), argv.end());
    const std::string program = resolve(words.at(0));
    const std::string outFile = out.empty() ? "/dev/null" : out;
    const std::string errFile = err.empty() ? "/dev/null" : err;
    std::vector<char*> args;
    for (const auto& a : words) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    start_ = Clock::now();
    if (emulated) {
      // qemu-user hangs in the child of a plain fork of its guest; posix_spawn works there
      // (without the parent-death signal, which only tidies up after a crashed test).
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
      posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
      if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), env) != 0)
        pid_ = -1;
      posix_spawn_file_actions_destroy(&actions);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only system calls from here on.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0) ::_exit(127);
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execve(program.c_str(), args.data(), env);
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !ending_) {
      ::kill(pid_, SIGKILL);
      reap(0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether the process still runs (an ended one is reaped).
  bool running() { return started() && !ending_ && !reap(WNOHANG); }
  void signal(int sig) {
    if (running()) ::kill(pid_, sig);
  }
  // How the process ended, if it ends within the limit.
  std::optional<Ending> waitFor(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return ending_;
  }

 private:
  bool reap(int options) {
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, options, &usage) != pid_) return false;
    Ending e;
    e.wallSeconds = seconds(Clock::now() - start_);
    e.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    ending_ = e;
    return true;
  }

  pid_t pid_ = -1;
  Clock::time_point start_;
  std::optional<Ending> ending_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Where two pages differ: how many pixels, the first one, and the text rows that read apart.
std::string difference(const Page& shown, const Page& expected) {
  int count = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (shown.at(x, y) == expected.at(x, y)) continue;
      if (count++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  std::ostringstream out;
  out << count << " pixels differ";
  if (count > 0) {
    out << ", the first at (" << firstX << ", " << firstY << "): colour "
        << int{shown.at(firstX, firstY)} << " instead of " << int{expected.at(firstX, firstY)};
  }
  for (int row = 1; row <= 25; ++row) {
    const std::string a = rowTrimmed(shown, row), b = rowTrimmed(expected, row);
    if (a != b)
      out << "\n  row " << row << " shows    '" << a << "'\n         expected '" << b << "'";
  }
  return out.str();
}

std::uint32_t rgbOf(int colour) {
  const auto c = torvel::platform::kPalette[static_cast<std::size_t>(colour)];
  return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

bool animating(const Page& page) {
  return rowTrimmed(page, 2).find("P A R A M E T E R S") != std::string::npos;
}

// Row 19 is the prompt line of the radius dialogue.
bool prompting(const Page& page) {
  return rowTrimmed(page, 19).find("New value?") != std::string::npos;
}

// The typed ".25" followed by the block cursor (a cell that reads as no character).
bool echoed25(const Page& page) {
  const std::string row = rowTrimmed(page, 19);
  return prompting(page) && row.size() >= 4 && row.compare(row.size() - 4, 4, ".25?") == 0;
}

// A rectangle of the window, grown pixel by pixel; empty until a pixel is added.
struct Area {
  int x0 = kPageWidth, y0 = kPageHeight, x1 = -1, y1 = -1;  // inclusive
  bool empty() const { return x1 < x0; }
  int width() const { return empty() ? 0 : x1 - x0 + 1; }
  int height() const { return empty() ? 0 : y1 - y0 + 1; }
  bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  friend bool operator==(const Area&, const Area&) = default;
  void add(int x, int y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// What a window shows: the page, and where a notice covers it.
struct Shot {
  Page page;
  Area notice;
};

// Whether two pages are the same but where `notice` covers the first.
bool sameBeside(const Page& shown, const Area& notice, const Page& expected) {
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (!notice.contains(x, y) && shown.at(x, y) != expected.at(x, y)) return false;
    }
  }
  return true;
}

// Whether a notice shows at the window's top right corner, no wider than `widest` pixels.
bool noticeAtTopRight(const Area& notice, int widest = kPageWidth) {
  return !notice.empty() && notice.x1 >= kPageWidth - 20 && notice.y0 <= 20 &&
         notice.height() <= 60 && notice.width() <= widest;
}

class WindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "no DISPLAY (the test command runs these under Xvfb)";
    }
#ifndef TORVEL_HAVE_SDL
    GTEST_SKIP() << "this build has no window";
#endif
    std::string problem;
    ASSERT_TRUE(torvel::testing::holdDisplay(&problem)) << problem;
    std::string pattern = ::testing::TempDir() + "torvel_window_e2e_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // What the program writes goes to a folder of its own, to see that nothing else is left.
    std::filesystem::create_directory(dir_ + "/run");
    // A home of the test's own: the picture keys' default folder is the desktop's pictures
    // folder its settings name, never the one of the person running the tests.
    std::filesystem::create_directory(dir_ + "/home");
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
      environment_.push_back(v);
    }
    environment_.push_back("HOME=" + dir_ + "/home");
    // An X server that asks for its cookie finds it where it did.
    const char* home = std::getenv("HOME");
    if (std::getenv("XAUTHORITY") == nullptr && home != nullptr) {
      environment_.push_back(std::string("XAUTHORITY=") + home + "/.Xauthority");
    }
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A file of the test's own.
  std::string path(const std::string& name) const {
    return dir_ + "/" + name;
  }
  // A file the program writes.
  std::string run(const std::string& name) const {
    return dir_ + "/run/" + name;
  }

  // The window at pixel-for-pixel size, with extra options; its outputs go to files. It runs in
  // the folder `folder` when one is given.
  std::unique_ptr<Child> startWindow(const std::vector<std::string>& extra,
                                     const std::string& folder = "") {
    std::vector<std::string> argv{TORVEL_BINARY, "--scale", "1", "--aspect", "1:1", "--mute"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> env;
    for (auto& v : environment_) env.push_back(v.data());
    env.push_back(nullptr);
    auto child =
        std::make_unique<Child>(argv, path("window.out"), path("window.err"), env.data(), folder);
    EXPECT_TRUE(child->started()) << TORVEL_BINARY;
    return child;
  }
  // What the window's process wrote to standard error, and how it ended if it did.
  std::string windowErrors(Child* window = nullptr) const {
    std::string text = slurp(path("window.err"));
    if (window != nullptr && !window->running()) {
      const auto end = window->waitFor(0s);
      text += "; the program ended with status " + std::to_string(end->status) + ", signal " +
              std::to_string(end->signal);
    }
    return text;
  }

  // A headless run with these options; its ending, when it ends in time.
  std::optional<Ending> headless(const std::vector<std::string>& extra) {
    std::vector<std::string> argv{TORVEL_BINARY, "--headless"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Child child(argv, path("headless.out"), path("headless.err"));
    return child.waitFor(kEndLimit);
  }

  // The page a headless run of these keys shows at its end.
  Page headlessPage(const std::string& keys) {
    const std::string file = path("expected.png");
    const auto end = headless({"--keys", keys, "--capture", file});
    EXPECT_TRUE(end && end->status == 0) << keys << ": " << slurp(path("headless.err"));
    std::string problem;
    auto page = torvel::platform::readPagePng(file, &problem);
    EXPECT_TRUE(page.has_value()) << problem;
    return page.value_or(Page{});
  }

  // The trace lines of a headless run of these keys.
  std::vector<std::string> headlessTrace(const std::string& keys) {
    const std::string file = path("expected.csv");
    const auto end = headless({"--keys", keys, "--trace", file});
    EXPECT_TRUE(end && end->status == 0) << keys << ": " << slurp(path("headless.err"));
    return lines(slurp(file));
  }

  // Runs xdotool; its exit status (-1 when it did not end in time) and its output.
  std::pair<int, std::string> tool(const std::vector<std::string>& argv) {
    Child child(argv, path("tool.out"), path("tool.err"));
    const auto end = child.waitFor(kToolLimit);
    return {end ? end->status : -1, slurp(path("tool.out"))};
  }

  // The window of the process, once it is on the screen.
  std::optional<unsigned long> findWindow(Child& child) {
    const auto deadline = Clock::now() + kAppearLimit;
    while (child.running() && Clock::now() < deadline) {
      const auto [status, out] = tool({"xdotool", "search", "--onlyvisible", "--all", "--pid",
                                       std::to_string(child.pid()), "--name", "^TORVEL$"});
      if (status == 0 && !out.empty()) return std::stoul(out);
      std::this_thread::sleep_for(kPollInterval);
    }
    return std::nullopt;
  }

  // Types into the window as a user would: {"key", "Return"}, {"type", "abc"} ...
  ::testing::AssertionResult xdotool(unsigned long window,
                                     const std::vector<std::string>& command) {
    std::vector<std::string> argv{"xdotool", command.at(0), "--window", std::to_string(window)};
    argv.insert(argv.end(), command.begin() + 1, command.end());
    const int status = tool(argv).first;
    if (status == 0) return ::testing::AssertionSuccess();
    std::string shown;
    for (const auto& a : argv) shown += a + " ";
    return ::testing::AssertionFailure()
           << shown << "ended with status " << status << ": " << slurp(path("tool.err"));
  }

  // A screenshot of the window, read into colour numbers: every pixel must be exactly one of
  // the 16 colours.
  std::optional<Page> screenshot(unsigned long window, std::string* problem) {
    auto shot = screenshotWithNotice(window, problem);
    if (!shot) return std::nullopt;
    if (!shot->notice.empty()) {
      *problem = "pixels of none of the 16 colours from (" + std::to_string(shot->notice.x0) +
                 ", " + std::to_string(shot->notice.y0) + ") to (" +
                 std::to_string(shot->notice.x1) + ", " + std::to_string(shot->notice.y1) + ")";
      return std::nullopt;
    }
    return shot->page;
  }

  // A screenshot of a window that may show a notice over the page: the page where the notice
  // is not, and the notice's place, the smallest rectangle around the pixels of none of the 16
  // colours (its box and border; its letters lie inside).
  std::optional<Shot> screenshotWithNotice(unsigned long window, std::string* problem) {
    const auto shot = torvel::testing::screenshotWindow(window, problem);
    if (!shot) return std::nullopt;
    if (shot->width != kPageWidth || shot->height != kPageHeight) {
      *problem = "the window is " + std::to_string(shot->width) + " x " +
                 std::to_string(shot->height) + ", not the page's 640 x 350";
      return std::nullopt;
    }
    Shot out;
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        const std::uint32_t rgb =
            shot->pixels[static_cast<std::size_t>(y) * kPageWidth + static_cast<std::size_t>(x)];
        int colour = 0;
        while (colour < 16 && rgbOf(colour) != rgb) ++colour;
        if (colour == 16) {
          out.notice.add(x, y);
          colour = 0;
        }
        out.page.row(y)[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(colour);
      }
    }
    return out;
  }

  // Takes pictures by `take` until one is wanted; that one, or the last one taken (in *last).
  template <typename Picture, typename Take>
  static bool awaitPicture(Take take, const std::function<bool(const Picture&)>& wanted,
                           Picture* last, std::string* problem, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    do {
      if (auto shot = take()) {
        *last = *shot;
        problem->clear();
        if (wanted(*shot)) return true;
      }
      std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < deadline);
    return false;
  }

  // Screenshots that may show a notice, until one is wanted.
  bool awaitShot(unsigned long window, const std::function<bool(const Shot&)>& wanted, Shot* last,
                 std::string* problem, std::chrono::milliseconds limit = kShowLimit) {
    return awaitPicture<Shot>([&] { return screenshotWithNotice(window, problem); }, wanted, last,
                              problem, limit);
  }

  // Screenshots of the page alone, until one is wanted.
  bool awaitShown(unsigned long window, const std::function<bool(const Page&)>& wanted, Page* last,
                  std::string* problem, std::chrono::milliseconds limit = kShowLimit) {
    return awaitPicture<Page>([&] { return screenshot(window, problem); }, wanted, last, problem,
                              limit);
  }

  // Steps of the main cycle recorded in a trace file (the rows after the header).
  int tracedSteps(const std::string& file) {
    const auto rows = lines(slurp(file));
    EXPECT_FALSE(rows.empty()) << file;
    return rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
  }

  // The window of the process once it shows the title whole, ready for typing: a person types
  // once the title is there, and keys sent to a window still starting up may not arrive.
  std::optional<unsigned long> awaitTitle(Child& child, std::string* problem) {
    const auto id = findWindow(child);
    if (!id) {
      *problem = "no window appeared: " + windowErrors(&child);
      return std::nullopt;
    }
    if (!title_) title_ = headlessPage("");
    Page shown;
    std::string why;
    if (!awaitShown(
            *id, [&](const Page& p) { return p == *title_; }, &shown, &why)) {
      *problem = "the title did not appear: " + why + difference(shown, *title_);
      return std::nullopt;
    }
    return id;
  }

  // The box of an error stop, once it is on the screen (it is a window of a process of its own).
  std::optional<unsigned long> awaitBox(Child& window) {
    std::optional<unsigned long> box;
    const auto deadline = Clock::now() + kAppearLimit;
    while (!box && window.running() && Clock::now() < deadline) {
      box = torvel::testing::topWindowNamed("TORVEL stopped");
      std::this_thread::sleep_for(kPollInterval);
    }
    return box;
  }

  // Takes the window from the title into the animation.
  // Enter on the title, until the plot runs. Now and then, on a loaded machine, a key sent just
  // after the title shows never reaches the program (it logs no key press; the cause is not
  // known), so an Enter that changed nothing within a few seconds is sent again; one more Enter
  // on the plot would only start the curve again.
  bool startAnimation(unsigned long window) {
    Page shown;
    std::string problem;
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (!xdotool(window, {"key", "Return"})) return false;
      if (awaitShown(window, animating, &shown, &problem, std::chrono::seconds(4))) return true;
    }
    return false;
  }

  // The window's title as the window system has it.
  std::string titleOf(unsigned long window) {
    const auto [status, out] = tool({"xdotool", "getwindowname", std::to_string(window)});
    if (status != 0 || out.empty()) return "(no name)";
    return out.substr(0, out.size() - 1);
  }
  // Waits until the window's title is `wanted`; the last title seen otherwise.
  ::testing::AssertionResult awaitWindowTitle(unsigned long window, const std::string& wanted) {
    const auto deadline = Clock::now() + kShowLimit;
    std::string seen;
    while ((seen = titleOf(window)) != wanted && Clock::now() < deadline)
      std::this_thread::sleep_for(kPollInterval);
    if (seen == wanted) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the title is '" << seen << "', not '" << wanted << "'";
  }

  std::string dir_;
  std::vector<std::string> environment_;  // the windows': the test's own home
  std::optional<Page> title_;
};

// Keys typed at the title's prompt are echoed there as they are in the headless run.
struct TitleTyping {
  std::vector<std::vector<std::string>> typed;  // xdotool commands
  const char* keys;                             // the same keys as a script
};

TEST_F(WindowEndToEnd, TitleShowsTypedKeysAsTheHeadlessRunOfTheSameKeys) {
  const TitleTyping cases[] = {
      {{}, ""},  // the title as it opens, with the block cursor after the prompt
      {{{"type", "abc"}, {"key", "BackSpace"}}, "abc{bs}"},
      {{{"type", "xyz"}, {"key", "Escape"}, {"type", "q"}}, "xyz{esc}q"},
      {{{"type", "12"}, {"key", "Left"}}, "12{left}"},
      {{{"key", "shift+a"}, {"key", "ctrl+a"}, {"key", "Tab"}, {"type", "Z"}}, "A{code 1}{tab}Z"},
      {{{"key", "Home"}, {"key", "F1"}, {"type", "7"}}, "{home}{f1}7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const Page expected = headlessPage(c.keys);
    auto window = startWindow({});
    std::string problem;
    const auto id = awaitTitle(*window, &problem);
    ASSERT_TRUE(id.has_value()) << problem;
    for (const auto& command : c.typed) ASSERT_TRUE(xdotool(*id, command));
    Page shown;
    const bool same = awaitShown(
        *id, [&](const Page& p) { return p == expected; }, &shown, &problem);
    EXPECT_TRUE(same) << problem << difference(shown, expected);
  }
}

TEST_F(WindowEndToEnd, DialogueWaitingForItsValueShowsTheHeadlessPageOfTheSameSteps) {
  const std::string trace = run("steps.csv");
  auto window = startWindow({"--trace", trace});
  std::string problem;
  const auto id = awaitTitle(*window, &problem);
  ASSERT_TRUE(id.has_value()) << problem;
  ASSERT_TRUE(startAnimation(*id));
  Page shown;
  ASSERT_TRUE(xdotool(*id, {"type", "5"}));
  ASSERT_TRUE(awaitShown(*id, prompting, &shown, &problem)) << problem << rowTrimmed(shown, 19);
  ASSERT_TRUE(xdotool(*id, {"type", ".25"}));
  ASSERT_TRUE(awaitShown(*id, echoed25, &shown, &problem)) << problem << rowTrimmed(shown, 19);
  // The dialogue waits: the page stays as it is.
  Page again;
  ASSERT_TRUE(awaitShown(*id, echoed25, &again, &problem)) << problem;
  EXPECT_TRUE(again == shown) << difference(again, shown);

  // Closing the window publishes the trace, which tells how many steps ran before the "5".
  ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << windowErrors();
  const int steps = tracedSteps(trace);
  ASSERT_GE(steps, 1);
  const std::string keys = "{enter}{wait " + std::to_string(steps - 1) + "}5.25";
  const Page expected = headlessPage(keys);
  EXPECT_TRUE(shown == expected) << keys << ": " << difference(shown, expected);
}

TEST_F(WindowEndToEnd, ScriptedWindowRunEndsLikeTheHeadlessRun) {
  const std::string keys = "{enter}{wait 30}5.25";
  auto window = startWindow({"--keys", keys, "--capture", run("page.png"), "--trace",
                             run("steps.csv"), "--record", run("steps.gif")});
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << windowErrors();
  std::string problem;
  const auto page = torvel::platform::readPagePng(run("page.png"), &problem);
  ASSERT_TRUE(page.has_value()) << problem;
  const Page expected = headlessPage(keys);
  EXPECT_TRUE(*page == expected) << difference(*page, expected);
  EXPECT_TRUE(echoed25(*page)) << rowTrimmed(*page, 19);
  EXPECT_EQ(lines(slurp(run("steps.csv"))), headlessTrace(keys));
  // The window's recording of a script is the headless one's, frame for frame and delay for
  // delay.
  const auto recorded = headless({"--keys", keys, "--record", path("expected.gif")});
  ASSERT_TRUE(recorded && recorded->status == 0) << slurp(path("headless.err"));
  const std::string gif = slurp(run("steps.gif"));
  EXPECT_GT(gif.size(), 1000u);
  EXPECT_TRUE(gif == slurp(path("expected.gif"))) << "the recordings differ";
}

TEST_F(WindowEndToEnd, StartsWithTheParametersSetOnTheCommandLine) {
  // The window opens on the system of the --set values, as the headless run of the same
  // options draws it and as typing those values would.
  const std::vector<std::string> set{"--set", "inclination=85", "--set", "eccentricity=0.3"};
  const std::string keys = "{enter}{wait 60}";
  std::vector<std::string> options = set;
  for (const std::string& o :
       {std::string("--keys"), keys, std::string("--capture"), run("page.png")}) {
    options.push_back(o);
  }
  auto window = startWindow(options);
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << windowErrors();
  std::string problem;
  const auto page = torvel::platform::readPagePng(run("page.png"), &problem);
  ASSERT_TRUE(page.has_value()) << problem;

  std::vector<std::string> headlessOptions = set;
  for (const std::string& o :
       {std::string("--keys"), keys, std::string("--capture"), path("expected.png")}) {
    headlessOptions.push_back(o);
  }
  const auto headlessEnd = headless(headlessOptions);
  ASSERT_TRUE(headlessEnd && headlessEnd->status == 0) << slurp(path("headless.err"));
  const auto expected = torvel::platform::readPagePng(path("expected.png"), &problem);
  ASSERT_TRUE(expected.has_value()) << problem;
  EXPECT_TRUE(*page == *expected) << difference(*page, *expected);
  // Typed: two steps to reach each prompt, then the same 60 steps on a fresh plot.
  const Page typed =
      headlessPage("{enter}{wait 1}1{wait 1}85{enter}{wait 1}3{wait 1}0.3{enter}" + keys.substr(7));
  EXPECT_TRUE(*page == typed) << difference(*page, typed);
}

TEST_F(WindowEndToEnd, AnimationShowsWholeStepsInOrder) {
  // Four steps a second: each step stays on the screen long enough for several screenshots.
  constexpr int kSteps = 12;
  std::vector<Page> steps;  // steps[k]: the page after k steps
  for (int k = 0; k <= kSteps + 1; ++k) {
    steps.push_back(headlessPage("{enter}{wait " + std::to_string(k) + "}"));
  }
  auto window =
      startWindow({"--speed", "4", "--keys", "{enter}{wait " + std::to_string(kSteps) + "}"});
  const auto id = findWindow(*window);
  ASSERT_TRUE(id.has_value()) << windowErrors(window.get());

  // Screenshots until the window goes. The title and the screen of parameters are drawn in
  // view; from the first whole step on, each screenshot is a whole step, never an earlier one
  // than the last seen.
  const auto last = static_cast<int>(steps.size());
  int current = -1, distinct = 0, shots = 0;
  std::string problem;
  while (window->running()) {
    const auto shot = screenshot(*id, &problem);
    if (!shot || !window->running()) continue;  // the window may go during the screenshot
    int k = std::max(current, 0);
    while (k < last && !(*shot == steps[static_cast<std::size_t>(k)])) ++k;
    if (current < 0 && k == last) continue;  // not yet stepping
    ASSERT_LT(k, last) << "after step " << current << " the window shows no later step: "
                       << difference(*shot, steps[static_cast<std::size_t>(current)]);
    if (k != current) ++distinct;
    current = k;
    ++shots;
  }
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << windowErrors();
  EXPECT_GE(distinct, 3) << shots << " screenshots of the animation";
}

// Ctrl+Pause is Ctrl+Break: the program stops at its next printed text, with status 0.
struct BreakCase {
  const char* moment;
  bool animate;       // press it during the animation rather than at the title
  const char* after;  // the key typed after it, which makes the program print
};

TEST_F(WindowEndToEnd, CtrlBreakStopsAtTheNextPrintedText) {
  const BreakCase cases[] = {
      {"at the title", false, "Return"},
      {"during the animation, before a parameter dialogue", true, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    const std::string trace = run("steps.csv"), capture = run("page.png");
    std::filesystem::remove(trace);
    std::filesystem::remove(capture);
    auto window = startWindow({"--trace", trace, "--capture", capture});
    std::string problem;
    const auto id = awaitTitle(*window, &problem);
    ASSERT_TRUE(id.has_value()) << problem;
    if (c.animate) {
      ASSERT_TRUE(startAnimation(*id));
    }
    ASSERT_TRUE(xdotool(*id, {"key", "ctrl+Pause"}));
    // The key ends the program, and its window may go before the key is up again: it goes
    // down in the window and comes up through the X server (xdotool's "key" would fail to
    // release it, and the server would hold it down, hiding the next press from the next
    // window).
    ASSERT_TRUE(xdotool(*id, {"keydown", c.after}));
    const auto end = window->waitFor(kEndLimit);
    EXPECT_EQ(tool({"xdotool", "keyup", c.after}).first, 0);
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_EQ(end->status, 0) << windowErrors();

    const auto page = torvel::platform::readPagePng(capture, &problem);
    ASSERT_TRUE(page.has_value()) << problem;
    EXPECT_EQ(rowTrimmed(*page, 17).find("Radius"), std::string::npos) << "the dialogue opened";
    const int steps = tracedSteps(trace);
    const std::string keys =
        c.animate ? "{enter}{wait " + std::to_string(steps - 1) + "}" + "{ctrl-break}5"
                  : "{ctrl-break}{enter}";
    const Page expected = headlessPage(keys);
    EXPECT_TRUE(*page == expected) << keys << ": " << difference(*page, expected);
  }
}

// However the session ends, the trace is published whole and no temporary file stays.
enum class Moment { title, animation, dialogue };
enum class EndBy { closeButton, sigterm, sigint };

struct EndCase {
  const char* name;
  Moment moment;
  EndBy how;
  int status;
};

TEST_F(WindowEndToEnd, SessionEndsLeaveACompleteTraceAndNoTemporaryFile) {
  const EndCase cases[] = {
      {"close button at the title", Moment::title, EndBy::closeButton, 0},
      {"close button during the animation", Moment::animation, EndBy::closeButton, 0},
      {"close button in the dialogue", Moment::dialogue, EndBy::closeButton, 0},
      {"SIGTERM at the title", Moment::title, EndBy::sigterm, 143},
      {"SIGTERM during the animation", Moment::animation, EndBy::sigterm, 143},
      {"SIGINT during the animation", Moment::animation, EndBy::sigint, 130},
      {"SIGINT in the dialogue", Moment::dialogue, EndBy::sigint, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string trace = run("steps.csv");
    auto window = startWindow({"--trace", trace});
    std::string problem;
    const auto id = awaitTitle(*window, &problem);
    ASSERT_TRUE(id.has_value()) << problem;
    Page shown;
    if (c.moment != Moment::title) {
      ASSERT_TRUE(startAnimation(*id));
    }
    if (c.moment == Moment::dialogue) {
      ASSERT_TRUE(xdotool(*id, {"type", "5"}));
      ASSERT_TRUE(awaitShown(*id, prompting, &shown, &problem)) << problem;
    }
    switch (c.how) {
      case EndBy::closeButton:
        ASSERT_TRUE(torvel::testing::acceptsCloseRequest(*id, &problem)) << problem;
        ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
        break;
      case EndBy::sigterm:
        window->signal(SIGTERM);
        break;
      case EndBy::sigint:
        window->signal(SIGINT);
        break;
    }
    const auto end = window->waitFor(kEndLimit);
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_EQ(end->status, c.status) << "signal " << end->signal << "; " << windowErrors();

    const std::string text = slurp(trace);
    ASSERT_FALSE(text.empty()) << "no trace";
    EXPECT_EQ(text.back(), '\n') << "the last row is cut short";
    const auto rows = lines(text);
    EXPECT_EQ(rows.at(0), torvel::traceHeader());
    const int steps = static_cast<int>(rows.size()) - 1;
    if (c.moment == Moment::title) {
      EXPECT_EQ(steps, 0);
    } else {
      EXPECT_GE(steps, 1);
    }
    // The rows are those of the same steps in a headless run.
    const auto expected = headlessTrace("{enter}{wait " + std::to_string(steps) + "}");
    ASSERT_GE(expected.size(), rows.size());
    EXPECT_EQ(rows, std::vector<std::string>(expected.begin(), expected.begin() + steps + 1));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/run"))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"steps.csv"});
    std::filesystem::remove(trace);
  }
}

// Pause holds the animation, and the title says so, until the next key, which only ends the
// pause: a "5" then opens no dialogue.
TEST_F(WindowEndToEnd, PauseHoldsTheAnimationUntilTheNextKeyWhichIsUsedUp) {
  auto window = startWindow({});
  std::string problem;
  const auto id = awaitTitle(*window, &problem);
  ASSERT_TRUE(id.has_value()) << problem;
  ASSERT_TRUE(startAnimation(*id));
  auto title = [&] {
    const auto [status, out] = tool({"xdotool", "getwindowname", std::to_string(*id)});
    return status == 0 ? out : std::string("(no name)");
  };
  ASSERT_TRUE(xdotool(*id, {"key", "Pause"}));
  const auto deadline = Clock::now() + kShowLimit;
  while (title() != "TORVEL \u2013 paused\n" && Clock::now() < deadline)
    std::this_thread::sleep_for(kPollInterval);
  EXPECT_EQ(title(), "TORVEL \u2013 paused\n");
  // Held: the picture stays as it is, with "Paused" over it.
  Shot first;
  ASSERT_TRUE(awaitShot(
      *id, [](const Shot& shot) { return noticeAtTopRight(shot.notice, 120); }, &first, &problem))
      << "no notice says the program is paused: " << problem;
  std::this_thread::sleep_for(300ms);
  const auto second = screenshotWithNotice(*id, &problem);
  ASSERT_TRUE(second.has_value()) << problem;
  EXPECT_TRUE(second->page == first.page) << difference(second->page, first.page);
  EXPECT_TRUE(second->notice == first.notice);

  ASSERT_TRUE(xdotool(*id, {"type", "5"}));
  Page shown;
  ASSERT_TRUE(awaitShown(
      *id, [&](const Page& p) { return !sameBeside(first.page, first.notice, p); }, &shown,
      &problem))
      << "the animation did not go on, or \"Paused\" stayed: " << problem;
  EXPECT_EQ(title(), "TORVEL\n");
  std::this_thread::sleep_for(300ms);
  const auto later = screenshot(*id, &problem);
  ASSERT_TRUE(later.has_value()) << problem;
  EXPECT_TRUE(animating(*later));
  EXPECT_FALSE(prompting(*later)) << "the key that ended the pause reached the program";
  ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << windowErrors();
}

// The names of the files in a folder.
std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A picture of the keys as colour numbers, row by row; empty when it cannot be read or holds a
// colour that is none of the 16.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> colours;
};

Picture readPicture(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  Picture out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    const std::uint32_t value =
        std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    int colour = 0;
    while (colour < 16 && rgbOf(colour) != value) ++colour;
    if (colour == 16) return {};
    out.colours.push_back(static_cast<std::uint8_t>(colour));
  }
  return out;
}

// Whether a picture of the keys is that of the page a screenshot shows, but where a notice
// covered the page in the window.
bool pictureBeside(const std::vector<std::uint8_t>& picture, const Shot& shot,
                   torvel::platform::PictureAspect aspect) {
  Page mask;
  for (int y = std::max(shot.notice.y0, 0); y <= shot.notice.y1; ++y) {
    for (int x = std::max(shot.notice.x0, 0); x <= shot.notice.x1; ++x) {
      mask.row(y)[static_cast<std::size_t>(x)] = 1;
    }
  }
  const auto expected = pictureOf(shot.page, aspect);
  const auto covered = pictureOf(mask, aspect);
  if (picture.size() != expected.size()) return false;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (covered[i] == 0 && picture[i] != expected[i]) return false;
  }
  return true;
}

// The picture keys and the window's other own keys, pressed on a paused animation: the
// pictures are the page on view, at 4:3 unless asked otherwise, under new names in the folder
// the program runs in or the one named; the title tells the pause and the recording together;
// and none of the keys reaches the program (the curve goes on as one run, no dialogue opens).
struct PictureKeysCase {
  const char* name;
  std::vector<std::string> options;
  const char* folder;  // where the files go: "run" is the folder the program runs in
  torvel::platform::PictureAspect aspect;
};

TEST_F(WindowEndToEnd, PictureKeysSaveThePageOnViewUnderNewNamesAndNeverReachTheProgram) {
  using torvel::platform::PictureAspect;
  const PictureKeysCase cases[] = {
      {"the current folder at 4:3", {}, "run", PictureAspect::fourThree},
      {"--picture-dir at 1:1",
       {"--picture-dir", "../pictures", "--picture-aspect", "1:1"},
       "pictures",
       PictureAspect::square},
  };
  const std::regex named(R"(torvel-20\d{6}-\d{6}(-\d+)?\.(png|gif))");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = path(c.folder), trace = path("steps.csv");
    for (const auto& name : filesIn(run(""))) std::filesystem::remove(run(name));
    std::filesystem::create_directory(folder);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--trace", trace});
    auto window = startWindow(options, run(""));
    std::string problem;
    const auto id = awaitTitle(*window, &problem);
    ASSERT_TRUE(id.has_value()) << problem;
    ASSERT_TRUE(startAnimation(*id));
    ASSERT_TRUE(xdotool(*id, {"key", "Pause"}));
    ASSERT_TRUE(awaitWindowTitle(*id, "TORVEL \u2013 paused"));
    Shot held;
    ASSERT_TRUE(awaitShot(
        *id, [](const Shot& shot) { return noticeAtTopRight(shot.notice); }, &held, &problem))
        << problem;
    // Two pictures within a second or two, and a recording of the held page.
    ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F5"}));
    ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F5"}));
    ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F6"}));
    EXPECT_TRUE(awaitWindowTitle(*id, "TORVEL \u2013 paused, recording"));
    ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F6"}));
    EXPECT_TRUE(awaitWindowTitle(*id, "TORVEL \u2013 paused"));
    // The key that ends the pause is used up: a "5" opens no dialogue.
    ASSERT_TRUE(xdotool(*id, {"type", "5"}));
    ASSERT_TRUE(awaitWindowTitle(*id, "TORVEL"));
    Page shown;
    // (Once the notice of the recording has faded, the window shows the page alone again.)
    ASSERT_TRUE(awaitShown(
        *id, [&](const Page& p) { return !sameBeside(held.page, held.notice, p) && animating(p); },
        &shown, &problem))
        << "the animation did not go on: " << problem;
    std::this_thread::sleep_for(300ms);
    const auto later = screenshot(*id, &problem);
    ASSERT_TRUE(later.has_value()) << problem;
    EXPECT_FALSE(prompting(*later)) << "a key reached the program";
    // Full screen and back: the trace shows that no Enter reached the program. (No screenshot
    // after it: without a window manager, as under Xvfb, nobody makes the window full screen,
    // and SDL's idea of its size no longer matches the window's.)
    ASSERT_TRUE(xdotool(*id, {"key", "alt+Return"}));
    ASSERT_TRUE(xdotool(*id, {"key", "alt+Return"}));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
    const auto end = window->waitFor(kEndLimit);
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_EQ(end->status, 0) << windowErrors();

    // One run of the curve from the first step to the last: nothing restarted it.
    const auto rows = lines(slurp(trace));
    ASSERT_GT(rows.size(), 2u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].rfind(std::to_string(i) + ",1,", 0), 0u) << rows[i];
    }

    const auto names = filesIn(folder);
    std::vector<std::string> pngs, gifs;
    for (const auto& name : names) {
      EXPECT_TRUE(std::regex_match(name, named)) << name;
      (name.ends_with(".png") ? pngs : gifs).push_back(name);
    }
    ASSERT_EQ(pngs.size(), 2u) << windowErrors();
    ASSERT_EQ(gifs.size(), 1u) << windowErrors();
    const auto size = torvel::platform::pictureSize(c.aspect);
    for (const auto& name : pngs) {
      SCOPED_TRACE(name);
      const Picture picture = readPicture(folder + "/" + name);
      ASSERT_EQ(picture.width, size.width);
      ASSERT_EQ(picture.height, size.height);
      EXPECT_TRUE(pictureBeside(picture.colours, held, c.aspect)) << "not the page on view";
    }
    const auto gif = torvel::testing::readGif(folder + "/" + gifs[0]);
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->width, size.width);
    ASSERT_FALSE(gif->frames.empty());
    EXPECT_TRUE(pictureBeside(gif->frames[0], held, c.aspect));
    // Standard error names each file.
    const std::string errors = slurp(path("window.err"));
    for (const auto& name : names) {
      const std::string written = (c.folder == std::string("run") ? "./" : "../pictures/") + name;
      EXPECT_NE(errors.find("'" + written + "'\n"), std::string::npos) << errors;
    }
    if (c.folder != std::string("run")) {
      EXPECT_TRUE(filesIn(run("")).empty()) << "files in the folder the program runs in";
    }
  }
}

// The window says what it does in notices over its picture, which no picture holds: with a
// desktop whose settings name a pictures folder, Ctrl+F5 on the title saves the title there and
// a notice at the top right says so until it fades; a recording is told as it starts and as it
// is saved; "Paused" shows while the program is held. The saved picture, the recording and the
// capture written at the end show the page alone.
TEST_F(WindowEndToEnd, TellsWhatItDoesInNoticesThatNoPictureHolds) {
  const std::string pictures = path("home/Bilder");
  std::filesystem::create_directories(path("home/.config"));
  std::filesystem::create_directory(pictures);
  std::ofstream(path("home/.config/user-dirs.dirs"))
      << "# the desktop's folders\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  auto window = startWindow({"--capture", run("page.png")}, run(""));
  std::string problem;
  const auto id = awaitTitle(*window, &problem);
  ASSERT_TRUE(id.has_value()) << problem;
  const Page title = *title_;
  // A notice of this width at most, or at least, at the top right, over the title.
  auto notice = [&](int narrowest, int widest) {
    return [&title, narrowest, widest](const Shot& shot) {
      return noticeAtTopRight(shot.notice, widest) && shot.notice.width() >= narrowest &&
             sameBeside(shot.page, shot.notice, title);
    };
  };
  auto titleAlone = [&](const Page& p) { return p == title; };
  Shot shot;
  Page shown;

  // "Saved torvel-....png in ~/Bilder", wide; then the title alone again.
  ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F5"}));
  EXPECT_TRUE(awaitShot(*id, notice(250, kPageWidth), &shot, &problem))
      << "no notice of the picture: " << problem << " (" << shot.notice.width() << " x "
      << shot.notice.height() << ")";
  EXPECT_TRUE(awaitShown(*id, titleAlone, &shown, &problem))
      << "the notice did not fade: " << problem << difference(shown, title);

  // "Recording", narrow; "Saved torvel-....gif in ~/Bilder", wide.
  ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F6"}));
  EXPECT_TRUE(awaitShot(*id, notice(40, 150), &shot, &problem))
      << "no notice of the recording: " << problem;
  ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F6"}));
  EXPECT_TRUE(awaitShot(*id, notice(250, kPageWidth), &shot, &problem))
      << "no notice of the saved recording: " << problem;
  EXPECT_TRUE(awaitShown(*id, titleAlone, &shown, &problem)) << problem;

  // "Paused" while held, gone with the key that ends the pause.
  ASSERT_TRUE(xdotool(*id, {"key", "Pause"}));
  EXPECT_TRUE(awaitShot(*id, notice(20, 120), &shot, &problem))
      << "no notice of the pause: " << problem;
  std::this_thread::sleep_for(300ms);
  const auto still = screenshotWithNotice(*id, &problem);
  ASSERT_TRUE(still.has_value()) << problem;
  EXPECT_TRUE(still->notice == shot.notice) << "\"Paused\" did not stay";
  ASSERT_TRUE(xdotool(*id, {"type", "x"}));
  EXPECT_TRUE(awaitShown(*id, titleAlone, &shown, &problem))
      << "\"Paused\" stayed: " << problem << difference(shown, title);

  ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value()) << "still running";
  EXPECT_EQ(end->status, 0) << windowErrors();

  // The files: the picture and the recording in the pictures folder, the capture where asked.
  const std::regex named(R"(torvel-20\d{6}-\d{6}(-\d+)?\.(png|gif))");
  std::vector<std::string> pngs, gifs;
  for (const auto& name : filesIn(pictures)) {
    EXPECT_TRUE(std::regex_match(name, named)) << name;
    (name.ends_with(".png") ? pngs : gifs).push_back(name);
  }
  ASSERT_EQ(pngs.size(), 1u) << windowErrors();
  ASSERT_EQ(gifs.size(), 1u) << windowErrors();
  EXPECT_EQ(filesIn(run("")), std::set<std::string>{"page.png"});
  const auto fourThree = torvel::platform::PictureAspect::fourThree;
  EXPECT_TRUE(readPicture(pictures + "/" + pngs[0]).colours == pictureOf(title, fourThree))
      << "the saved picture is not the title alone";
  const auto gif = torvel::testing::readGif(pictures + "/" + gifs[0]);
  ASSERT_TRUE(gif.has_value());
  for (const auto& frame : gif->frames) {
    EXPECT_TRUE(frame == pictureOf(title, fourThree)) << "a frame is not the title alone";
  }
  const auto capture = torvel::platform::readPagePng(run("page.png"), &problem);
  ASSERT_TRUE(capture.has_value()) << problem;
  EXPECT_TRUE(*capture == title) << difference(*capture, title);
  // Standard error names the files as ever.
  const std::string errors = slurp(path("window.err"));
  EXPECT_NE(errors.find("torvel: saved '" + pictures + "/" + pngs[0] + "'\n"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("torvel: recorded '" + pictures + "/" + gifs[0] + "'\n"), std::string::npos)
      << errors;
}

// A recording started by the keys shows "recording" in the title and is published whole
// however it ends: by the key again, the close button, a signal, an error stop, or the display
// going away (Xlib then ends the process with status 1).
enum class RecordingEnd { ctrlF6, closeButton, sigterm, errorStop, displayLost };

struct RecordingEndCase {
  const char* name;
  RecordingEnd how;
  int status;
};

TEST_F(WindowEndToEnd, ARecordingByTheKeysIsPublishedHoweverItEnds) {
  const RecordingEndCase cases[] = {
      {"Ctrl+F6 again", RecordingEnd::ctrlF6, 0},
      {"the close button", RecordingEnd::closeButton, 0},
      {"SIGTERM", RecordingEnd::sigterm, 143},
      {"an error stop", RecordingEnd::errorStop, 11},
      {"the display going away", RecordingEnd::displayLost, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : filesIn(run(""))) std::filesystem::remove(run(name));
    const std::string trace = path("steps.csv");
    std::filesystem::remove(trace);
    auto window = startWindow({"--trace", trace}, run(""));
    std::string problem;
    const auto id = awaitTitle(*window, &problem);
    ASSERT_TRUE(id.has_value()) << problem;
    ASSERT_TRUE(startAnimation(*id));
    ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F6"}));
    ASSERT_TRUE(awaitWindowTitle(*id, "TORVEL \u2013 recording"));
    const auto started = Clock::now();
    std::this_thread::sleep_for(500ms);
    switch (c.how) {
      case RecordingEnd::ctrlF6:
        ASSERT_TRUE(xdotool(*id, {"key", "ctrl+F6"}));
        EXPECT_TRUE(awaitWindowTitle(*id, "TORVEL"));
        ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
        break;
      case RecordingEnd::closeButton:
        ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
        break;
      case RecordingEnd::sigterm:
        window->signal(SIGTERM);
        break;
      case RecordingEnd::displayLost:
        ASSERT_TRUE(torvel::testing::killClient(*id, &problem)) << problem;
        break;
      case RecordingEnd::errorStop: {
        // An empty mass ratio reads as 0: the exchange of the stars divides by it.
        ASSERT_TRUE(xdotool(*id, {"type", "4"}));
        ASSERT_TRUE(xdotool(*id, {"key", "Return"}));
        const auto box = awaitBox(*window);
        ASSERT_TRUE(box.has_value()) << windowErrors(window.get());
        ASSERT_TRUE(xdotool(*box, {"key", "Escape"}));  // Quit
        break;
      }
    }
    const auto end = window->waitFor(kEndLimit);
    const double wall = seconds(Clock::now() - started);
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_EQ(end->status, c.status) << "signal " << end->signal << "; " << windowErrors();

    const auto names = filesIn(run(""));
    ASSERT_EQ(names.size(), 1u) << windowErrors();
    const std::string name = *names.begin();
    EXPECT_TRUE(name.ends_with(".gif")) << name;
    EXPECT_NE(slurp(path("window.err")).find("torvel: recorded './" + name + "'\n"),
              std::string::npos)
        << windowErrors();
    const auto gif = torvel::testing::readGif(run(name));
    ASSERT_TRUE(gif.has_value()) << "not a GIF giflib reads";
    EXPECT_EQ(gif->width, 1280);
    EXPECT_EQ(gif->height, 960);
    EXPECT_TRUE(gif->loops);
    EXPECT_GE(gif->frames.size(), 5u);
    // Recorded at 60 steps a second while the window ran at that pace: the GIF lasts about as
    // long as the recording did.
    const int hundredths = std::accumulate(gif->delays.begin(), gif->delays.end(), 0);
    EXPECT_GE(hundredths, 30);
    EXPECT_LE(hundredths, wall * 100 + 10);
    // The trace is published whole too.
    const std::string traced = slurp(trace);
    ASSERT_FALSE(traced.empty()) << "no trace";
    EXPECT_EQ(traced.back(), '\n') << "the last row is cut short";
    if (c.how == RecordingEnd::closeButton || c.how == RecordingEnd::sigterm) {
      // It ends on the page the window showed last: that of the steps the trace counts.
      const int steps = tracedSteps(trace);
      const Page last = headlessPage("{enter}{wait " + std::to_string(steps) + "}");
      EXPECT_TRUE(gif->frames.back() == pictureOf(last, torvel::platform::PictureAspect::fourThree))
          << steps << " steps";
    }
  }
}

// An error stop in the window: a box over it tells what happened and holds the program until
// it is closed; standard error has the line and a sentence. Escape (Quit) ends the program
// with the error number as its status; Enter (Start again, the default) starts it anew at the
// title in the same window.
enum class BoxEnd { escapeKey, enterKey, sigterm };

struct StopCase {
  const char* name;
  BoxEnd how;
  int status;
  std::vector<std::string> options;  // with none, the mass ratio is typed empty
};

TEST_F(WindowEndToEnd, AnErrorStopShowsABoxUntilItIsClosed) {
  const std::string explanation =
      "Division by zero: the values given cannot be computed (for example a mass ratio of 0 or "
      "an eccentricity of 1).\n";
  const StopCase cases[] = {
      {"Escape quits", BoxEnd::escapeKey, 11, {}},
      {"Enter starts again", BoxEnd::enterKey, 0, {}},
      {"SIGTERM ends the box and the program", BoxEnd::sigterm, 11, {}},
      {"a --set the model cannot compute, started again",
       BoxEnd::enterKey,
       0,
       {"--set", "eccentricity=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = startWindow(c.options);
    std::string problem;
    const auto id = awaitTitle(*window, &problem);
    ASSERT_TRUE(id.has_value()) << problem;
    Page shown;
    if (c.options.empty()) {
      ASSERT_TRUE(startAnimation(*id));
      // An empty mass ratio reads as 0: the exchange of the stars divides by it.
      ASSERT_TRUE(xdotool(*id, {"type", "4"}));
      const auto asking = [](const Page& p) {
        for (int row = 1; row <= 25; ++row)
          if (rowTrimmed(p, row).find("New value?") != std::string::npos) return true;
        return false;
      };
      ASSERT_TRUE(awaitShown(*id, asking, &shown, &problem)) << problem;
    }
    ASSERT_TRUE(xdotool(*id, {"key", "Return"}));
    const auto box = awaitBox(*window);
    ASSERT_TRUE(box.has_value()) << "no box appeared (SDL draws it with the X server's core "
                                    "fonts, from xfonts-base): "
                                 << windowErrors(window.get());
    // The box holds the program.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(window->running()) << windowErrors(window.get());
    if (c.how == BoxEnd::sigterm) {
      window->signal(SIGTERM);
    } else {
      ASSERT_TRUE(xdotool(*box, {"key", c.how == BoxEnd::enterKey ? "Return" : "Escape"}));
    }
    if (c.how == BoxEnd::enterKey) {
      // The same window shows the title again, and the program goes on until it is closed.
      ASSERT_TRUE(awaitShown(
          *id, [&](const Page& p) { return p == *title_; }, &shown, &problem))
          << problem << difference(shown, *title_);
      ASSERT_TRUE(startAnimation(*id));
      ASSERT_TRUE(torvel::testing::sendCloseRequest(*id, &problem)) << problem;
    }
    const auto end = window->waitFor(kEndLimit);
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_EQ(end->status, c.status) << "signal " << end->signal;
    const std::string line =
        c.options.empty() ? "Error 11  at pgm-ctr: 2106 \n" : "Error 11  at pgm-ctr: 2121 \n";
    EXPECT_EQ(slurp(path("window.err")), line + explanation);
    EXPECT_FALSE(torvel::testing::topWindowNamed("TORVEL stopped").has_value()) << "the box stayed";
  }
}

// The window opens on the plot with --skip-title, and after a key script with --keys-end live:
// the person's keys then drive it, to the closing screen and its Enter.
TEST_F(WindowEndToEnd, OpensOnThePlotOrAfterTheScriptForThePersonsKeys) {
  const std::vector<std::vector<std::string>> cases = {
      {"--skip-title"},
      {"--keys", "{enter}{wait 5}", "--keys-end", "live"},
      {"--skip-title", "--keys", "{wait 3}", "--keys-end", "live"},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(options.at(0) + " " + (options.size() > 1 ? options.at(1) : ""));
    auto window = startWindow(options);
    const auto id = findWindow(*window);
    ASSERT_TRUE(id.has_value()) << "no window appeared: " << windowErrors(window.get());
    Page shown;
    std::string problem;
    ASSERT_TRUE(awaitShown(*id, animating, &shown, &problem)) << problem;
    const auto closing = [](const Page& p) {
      return rowTrimmed(p, 5).find("Suggestions or comments") != std::string::npos;
    };
    // Keys typed while the script still runs are not the person's: "x" is typed until the
    // window takes it.
    bool closed = false;
    const auto deadline = Clock::now() + kShowLimit;
    while (!closed && window->running() && Clock::now() < deadline) {
      ASSERT_TRUE(xdotool(*id, {"type", "x"}));
      for (int look = 0; look < 10 && !closed; ++look) {
        const auto page = screenshot(*id, &problem);
        closed = page && closing(*page);
        if (!closed) std::this_thread::sleep_for(kPollInterval);
      }
    }
    ASSERT_TRUE(closed) << problem << windowErrors(window.get());
    // The program ends on the key press: the window may be gone before its release is sent.
    // A key sent just as the page changes may not arrive (xdotool's own): Enter is pressed
    // until the program ends.
    std::optional<Ending> end;
    for (int press = 0; press < 5 && !end; ++press) {
      (void)xdotool(*id, {"key", "Return"});
      end = window->waitFor(kShowLimit / 5);
    }
    if (!end) end = window->waitFor(kEndLimit);
    // Should the window have gone before xdotool released the key, the X server would hold it
    // down and repeat it into the next test's window: it is released through the server.
    (void)tool({"xdotool", "keyup", "Return"});
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_EQ(end->status, 0) << windowErrors();
  }
}

// The box of an error stop is shown by a process of its own, a copy of the program, and the
// X server may take it away: the box's window destroyed, the box's connection ended, or the
// window's own connection ended while the box is up. Whichever goes, the files are written
// once, by the program alone: the trace has its header and rows once, the recording ends at its
// trailer, the capture is the last page, nothing else is left, and standard error has the
// error line.
enum class BoxLoss { boxDestroyed, boxConnectionEnded, windowConnectionEnded };

struct BoxLossCase {
  const char* name;
  BoxLoss how;
  int status;
};

TEST_F(WindowEndToEnd, AnErrorStopBoxThatLosesItsDisplayLeavesEachFileWrittenOnce) {
  const BoxLossCase cases[] = {
      {"xdotool windowclose on the box", BoxLoss::boxDestroyed, 11},
      {"the box's connection ended", BoxLoss::boxConnectionEnded, 11},
      {"the window's connection ended, then the box closed", BoxLoss::windowConnectionEnded, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : filesIn(run(""))) std::filesystem::remove(run(name));
    auto window =
        startWindow({"--trace", "t.csv", "--record", "r.gif", "--capture", "c.png"}, run(""));
    std::string problem;
    const auto id = awaitTitle(*window, &problem);
    ASSERT_TRUE(id.has_value()) << problem;
    ASSERT_TRUE(startAnimation(*id));
    // An empty mass ratio reads as 0: the exchange of the stars divides by it.
    ASSERT_TRUE(xdotool(*id, {"type", "4"}));
    ASSERT_TRUE(xdotool(*id, {"key", "Return"}));
    const auto box = awaitBox(*window);
    ASSERT_TRUE(box.has_value()) << windowErrors(window.get());
    switch (c.how) {
      case BoxLoss::boxDestroyed:
        ASSERT_EQ(tool({"xdotool", "windowclose", std::to_string(*box)}).first, 0);
        break;
      case BoxLoss::boxConnectionEnded:
        ASSERT_TRUE(torvel::testing::killClient(*box, &problem)) << problem;
        break;
      case BoxLoss::windowConnectionEnded:
        ASSERT_TRUE(torvel::testing::killClient(*id, &problem)) << problem;
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(xdotool(*box, {"key", "Return"}));
        break;
    }
    const auto end = window->waitFor(kEndLimit);
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_EQ(end->status, c.status) << "signal " << end->signal << "; " << windowErrors();
    EXPECT_NE(slurp(path("window.err")).find("Error 11  at pgm-ctr: 2106 \nDivision by zero"),
              std::string::npos)
        << windowErrors();
    EXPECT_EQ(filesIn(run("")), (std::set<std::string>{"c.png", "r.gif", "t.csv"}));

    const auto rows = lines(slurp(run("t.csv")));
    ASSERT_FALSE(rows.empty());
    const int steps = static_cast<int>(rows.size()) - 1;
    const auto expected = headlessTrace("{enter}{wait " + std::to_string(steps) + "}");
    ASSERT_GE(expected.size(), rows.size());
    EXPECT_EQ(rows, std::vector<std::string>(expected.begin(), expected.begin() + steps + 1));
    const std::string gif = slurp(run("r.gif"));
    EXPECT_EQ(torvel::testing::gifLength(gif), gif.size()) << "bytes after the GIF's trailer";
    EXPECT_TRUE(torvel::testing::readGif(run("r.gif")).has_value());
    std::string why;
    EXPECT_TRUE(torvel::platform::readPagePng(run("c.png"), &why).has_value()) << why;
  }
}

// A key script types for nobody watching: the run ends at the stop without a box.
TEST_F(WindowEndToEnd, AScriptedErrorStopEndsWithoutABox) {
  auto window = startWindow({"--keys", "{enter}{wait 2}4{enter}"});
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value()) << "still running: a box waits for a person";
  EXPECT_EQ(end->status, 11);
  EXPECT_EQ(lines(slurp(path("window.err"))).size(), 2u) << windowErrors();
}

TEST_F(WindowEndToEnd, PacedRunSleepsBetweenSteps) {
  // 90 steps at 30 a second: three seconds, most of them asleep.
  auto window = startWindow({"--speed", "30", "--keys", "{enter}{wait 90}"});
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << windowErrors();
  EXPECT_GE(end->wallSeconds, 2.8);
  EXPECT_LT(end->cpuSeconds, 0.6 * end->wallSeconds)
      << end->cpuSeconds << " s of CPU time in " << end->wallSeconds << " s";
}

TEST_F(WindowEndToEnd, UnpacedRunIsFarFasterThanTheDefaultPace) {
  // 2000 steps take 33 s at the default 60 a second.
  auto window = startWindow({"--speed", "0", "--keys", "{enter}{wait 2000}"});
  const auto end = window->waitFor(kEndLimit);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << windowErrors();
  EXPECT_LT(end->wallSeconds, 2000.0 / 60 / 3);
}

// Without a display the window cannot open: one line says so and names --headless.
TEST(WindowWithoutDisplay, SaysSoNamingHeadlessAndEndsWithStatusTwo) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        v.rfind("SDL_VIDEODRIVER=", 0) == 0)
      continue;
    variables.push_back(v);
  }
  std::vector<char*> env;
  for (auto& v : variables) env.push_back(v.data());
  env.push_back(nullptr);

  const std::string out =
      ::testing::TempDir() + "torvel_no_display_" + std::to_string(::getpid()) + ".out";
  const std::string err = out.substr(0, out.size() - 4) + ".err";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--scale", "1", "--aspect", "1:1"},
      {"--fullscreen", "--speed", "0"},
      {"--keys", "{enter}{wait 10}"},
  };
  for (const auto& extra : cases) {
    std::vector<std::string> argv{TORVEL_BINARY};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::string shown;
    for (const auto& a : extra) shown += a + " ";
    SCOPED_TRACE(shown);
    Child child(argv, out, err, env.data());
    const auto end = child.waitFor(kEndLimit);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, 2);
    EXPECT_EQ(slurp(out), "");
    const std::string message = slurp(err);
    EXPECT_EQ(lines(message).size(), 1u) << message;
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;
  }
  std::remove(out.c_str());
  std::remove(err.c_str());
}

}  // namespace

// The environment with DISPLAY set to `display`.
std::vector<std::string> environmentWithDisplay(const std::string& display) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) != 0) variables.push_back(v);
  }
  variables.push_back("DISPLAY=" + display);
  return variables;
}

// Where a window is on the screen: its client area, and the frame the window manager drew.
struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
  bool framed = false;
};

// Runs one of the X tools on `env`; its output when it ends well, else none.
std::optional<std::string> toolOutput(const std::vector<std::string>& argv, char** env,
                                      const std::string& folder) {
  Child child(argv, folder + "/tool.out", folder + "/tool.err", env);
  const auto end = child.waitFor(kToolLimit);
  if (!end || end->status != 0) return std::nullopt;
  return slurp(folder + "/tool.out");
}

std::optional<Placement> placementOf(const std::string& window, char** env,
                                     const std::string& folder) {
  const auto info = toolOutput({"xwininfo", "-id", window}, env, folder);
  const auto frame = toolOutput({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, env, folder);
  if (!info || !frame) return std::nullopt;
  Placement p;
  std::smatch m;
  auto number = [&](const char* label, int& into) {
    if (!std::regex_search(*info, m, std::regex(std::string(label) + ":\\s*(-?\\d+)")))
      return false;
    into = std::stoi(m[1]);
    return true;
  };
  if (!number("Absolute upper-left X", p.x) || !number("Absolute upper-left Y", p.y) ||
      !number("Width", p.w) || !number("Height", p.h))
    return std::nullopt;
  if (std::regex_search(*frame, m, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) {
    p.left = std::stoi(m[1]);
    p.right = std::stoi(m[2]);
    p.top = std::stoi(m[3]);
    p.bottom = std::stoi(m[4]);
    p.framed = true;
  }
  return p;
}

// On a desktop with a window manager the window starts at the largest whole scale that fits
// the screen with its frame, and wholly on it; --scale still sets the size.
TEST(WindowOnADesktop, StartsAtTheLargestScaleThatFitsWhollyOnTheScreen) {
#ifndef TORVEL_HAVE_SDL
  GTEST_SKIP() << "this build has no window";
#endif
  for (const char* program : {"Xvfb", "openbox", "xwininfo", "xprop", "xdotool"}) {
    if (resolve(program).find('/') == std::string::npos) {
      GTEST_SKIP() << program << " is not installed (scripts/deps.sh --test installs it)";
    }
  }
  std::string pattern = ::testing::TempDir() + "torvel_window_desktop_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  struct Case {
    int width, height;
    std::vector<std::string> options;
    int clientW, clientH;
  };
  const std::vector<Case> cases = {
      {1366, 768, {}, 640, 480},
      {1920, 1080, {}, 1280, 960},
      {1920, 1080, {"--aspect", "1:1"}, 1280, 700},
      {1366, 768, {"--scale", "2", "--aspect", "1:1"}, 1280, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                 (c.options.empty() ? "" : c.options[0] + " " + c.options[1]));
    // A server of its own at this size; it writes its display number when it is ready.
    Child server({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                  std::to_string(c.width) + "x" + std::to_string(c.height) + "x24"},
                 dir + "/xvfb.out", dir + "/xvfb.err");
    auto deadline = Clock::now() + kAppearLimit;
    std::string number;
    while (server.running() && Clock::now() < deadline &&
           (number = slurp(dir + "/xvfb.out")).find('\n') == std::string::npos)
      std::this_thread::sleep_for(kPollInterval);
    ASSERT_NE(number.find('\n'), std::string::npos) << slurp(dir + "/xvfb.err");
    std::string display = ":";
    display.append(number, 0, number.find('\n'));
    auto variables = environmentWithDisplay(display);
    std::vector<char*> env;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);

    Child manager({"openbox"}, dir + "/wm.out", dir + "/wm.err", env.data());
    deadline = Clock::now() + kAppearLimit;
    bool managed = false;
    while (!managed && manager.running() && Clock::now() < deadline) {
      const auto root = toolOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env.data(), dir);
      managed = root && root->find("window id") != std::string::npos;
      if (!managed) std::this_thread::sleep_for(kPollInterval);
    }
    ASSERT_TRUE(managed) << slurp(dir + "/wm.err");

    std::vector<std::string> argv{TORVEL_BINARY, "--mute"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    Child window(argv, dir + "/window.out", dir + "/window.err", env.data());
    std::optional<Placement> seen;
    bool placed = false;
    deadline = Clock::now() + kAppearLimit;
    while (!placed && window.running() && Clock::now() < deadline) {
      const auto id = toolOutput({"xdotool", "search", "--onlyvisible", "--all", "--pid",
                                  std::to_string(window.pid()), "--name", "^TORVEL$"},
                                 env.data(), dir);
      if (id && !id->empty()) seen = placementOf(id->substr(0, id->find('\n')), env.data(), dir);
      placed = seen && seen->framed && seen->w == c.clientW && seen->h == c.clientH &&
               seen->x - seen->left >= 0 && seen->y - seen->top >= 0 &&
               seen->x + seen->w + seen->right <= c.width &&
               seen->y + seen->h + seen->bottom <= c.height;
      if (!placed) std::this_thread::sleep_for(kPollInterval);
    }
    ASSERT_TRUE(seen.has_value()) << "no window appeared: " << slurp(dir + "/window.err");
    EXPECT_TRUE(placed) << "the window is " << seen->w << " x " << seen->h << " at (" << seen->x
                        << ", " << seen->y << ") in a frame of " << seen->left << ", "
                        << seen->right << ", " << seen->top << ", " << seen->bottom
                        << (seen->framed ? "" : " (none named)") << "; wanted " << c.clientW
                        << " x " << c.clientH << " wholly on the screen";
  }
  std::filesystem::remove_all(dir);
}
