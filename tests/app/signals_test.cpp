// SPDX-License-Identifier: MIT
// The ending signals from outside, as a shell sends them: one ends a run that waits on an
// output nobody takes (a FIFO without a reader, a pipe nobody reads), and one the program was
// started with ignored (nohup, a script's background job) stays ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temporary_folder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous: the machine may be busy with other work.
constexpr auto kLimit = 60s;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EndingSignals : public torvel::testing::TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    // An emulator catches every signal itself, so its handlers say nothing of the program's.
    if (!std::string(TORVEL_RUNNER).empty()) GTEST_SKIP() << "needs the program's own /proc";
    std::ofstream(file("stdin"));
  }

  // Starts the program in the folder, through `sh -c` so that `ignore` (a list of signal names
  // for `trap ''`) is ignored as a shell ignores it; `pipeEnd` (when not -1) becomes
  // descriptor 3; `preload` is a library preloaded into the program alone. Standard output and
  // error go to files in the folder.
  pid_t start(const std::string& args, const std::string& ignore = "", int pipeEnd = -1,
              const std::string& preload = "") {
    const std::string program =
        (preload.empty() ? "" : "env LD_PRELOAD='" + preload + "' ") + TORVEL_BINARY;
    const std::string script = (ignore.empty() ? "" : "trap '' " + ignore + "; ") + "cd '" +
                               dir.string() + "' && exec " + program + " " + args +
                               " <stdin >stdout 2>stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeEnd >= 0) posix_spawn_file_actions_adddup2(&actions, pipeEnd, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ) !=
        0) {
      pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
  }

  // Whether `signal` is in the set of /proc/PID/status's line `field` (SigCgt, SigIgn,
  // SigPnd ...) for the program itself, not the shell that starts it.
  static bool inSet(pid_t pid, const std::string& field, int signal) {
    std::error_code error;
    const auto running =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || running != std::filesystem::canonical(TORVEL_BINARY)) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind(field + ":", 0) != 0) continue;
      const unsigned long long set = std::stoull(line.substr(field.size() + 1), nullptr, 16);
      return (set >> (signal - 1) & 1) != 0;
    }
    return false;
  }

  // Waits until the program catches `signal`: its handlers are installed.
  static bool catches(pid_t pid, int signal) {
    const auto deadline = Clock::now() + kLimit;
    while (!inSet(pid, "SigCgt", signal)) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // The exit status, or -1 when the program was ended by a signal or still runs at the limit
  // (then it is killed); *signal, when given, is the signal that ended it.
  static int ending(pid_t pid, int* signal = nullptr) {
    const auto deadline = Clock::now() + kLimit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The library that takes unnamed files away and checks that no file is made before the
  // signals are noted; empty where it is not built.
  static std::string noUnnamedFiles() {
#ifdef TORVEL_NO_UNNAMED_FILES
    return TORVEL_NO_UNNAMED_FILES;
#else
    return "";
#endif
  }

  std::string errors() const {
    return slurp(file("stderr"));
  }
};

// An output the program waits on for ever; the signal is sent once the wait has begun (a FIFO
// waits from its open; a pipe once it is full).
enum class Stuck { fifoWithoutReader, fullPipe };

struct StuckCase {
  const char* option;
  Stuck how;
  int signal;
};

TEST_F(EndingSignals, ASignalEndsARunThatWaitsOnAnOutput) {
  const StuckCase cases[] = {
      {"--trace", Stuck::fifoWithoutReader, SIGTERM},
      {"--capture", Stuck::fifoWithoutReader, SIGHUP},
      {"--record", Stuck::fifoWithoutReader, SIGINT},
      {"--trace", Stuck::fullPipe, SIGINT},
      {"--record", Stuck::fullPipe, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.how == Stuck::fullPipe ? " a full pipe" : " a FIFO") +
                 ", signal " + std::to_string(c.signal));
    makeEmpty();
    std::ofstream(file("stdin"));
    int ends[2] = {-1, -1};
    std::string output = "fifo";
    if (c.how == Stuck::fifoWithoutReader) {
      ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    } else {
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      output = "/dev/fd/3";
    }
    // A capture is written at the end, a trace and a recording from the start.
    const std::string keys =
        std::string(c.option) == "--capture" ? "'{enter}{wait 10}'" : "'{enter}{wait 100000000}'";
    const pid_t pid =
        start("--headless --keys " + keys + " " + c.option + " " + output, "", ends[1]);
    ASSERT_GT(pid, 0);
    if (ends[1] >= 0) ::close(ends[1]);
    ASSERT_TRUE(catches(pid, c.signal));
    if (c.how == Stuck::fullPipe) {
      const int capacity = ::fcntl(ends[0], F_GETPIPE_SZ);
      int queued = 0;
      const auto deadline = Clock::now() + kLimit;
      while (::ioctl(ends[0], FIONREAD, &queued) == 0 && queued < capacity &&
             Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
      }
      EXPECT_EQ(queued, capacity);
    }
    ::kill(pid, c.signal);
    EXPECT_EQ(ending(pid), 128 + c.signal) << errors();
    if (ends[0] >= 0) ::close(ends[0]);
    EXPECT_NE(errors().find(output), std::string::npos) << errors();
    std::set<std::string> left{"stdin", "stdout", "stderr"};
    if (c.how == Stuck::fifoWithoutReader) left.insert("fifo");
    EXPECT_EQ(names(), left) << "a temporary file was left";
  }
}

// A signal ignored at the start stays ignored: the run goes on, and the next signal it
// catches ends it.
TEST_F(EndingSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  const std::pair<const char*, int> cases[] = {{"HUP", SIGHUP}, {"INT", SIGINT}, {"PIPE", SIGPIPE}};
  for (const auto& [name, signal] : cases) {
    SCOPED_TRACE(name);
    makeEmpty();
    std::ofstream(file("stdin"));
    const pid_t pid = start("--headless --keys '{enter}{wait 100000000}' --trace -", name);
    ASSERT_GT(pid, 0);
    // The trace's first rows show that the run has begun, its handlers long installed.
    const auto deadline = Clock::now() + kLimit;
    while (slurp(file("stdout")).empty() && Clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(inSet(pid, "SigIgn", signal));
    EXPECT_FALSE(inSet(pid, "SigCgt", signal));
    // Sent, it is dropped at once; then the next signal ends the run.
    ::kill(pid, signal);
    while (inSet(pid, "SigPnd", signal) || inSet(pid, "ShdPnd", signal))
      std::this_thread::sleep_for(5ms);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(ending(pid), 128 + SIGTERM) << errors();
    const std::string trace = slurp(file("stdout"));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
  }
}

// Where the filesystem makes no unnamed files, every output takes a named temporary, and
// none is made before the ending signals are noted: a signal can then never leave one behind.
TEST_F(EndingSignals, NoFileIsMadeBeforeTheSignalsAreNoted) {
  if (noUnnamedFiles().empty()) GTEST_SKIP() << "no preloaded library in this build";
  const pid_t pid =
      start("--headless --keys '{enter}{wait 20}' --trace t.csv --record r.gif --capture c.png", "",
            -1, noUnnamedFiles());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ending(pid), 0) << errors();
  EXPECT_EQ(names(),
            (std::set<std::string>{"stdin", "stdout", "stderr", "t.csv", "r.gif", "c.png"}));
}

// Signals at random moments of short runs, without unnamed files: each run ends as its signal
// says (or normally, when the signal comes after the end), and leaves each output either as
// it was or whole, and no temporary file. TORVEL_SIGNAL_RUNS sets the number of runs
// (scripts/fuzz.sh makes it a long run); TORVEL_SIGNAL_SEED repeats a series.
TEST_F(EndingSignals, SignalsAtRandomMomentsLeaveNoTemporaryFile) {
  if (noUnnamedFiles().empty()) GTEST_SKIP() << "no preloaded library in this build";
  const char* runsText = std::getenv("TORVEL_SIGNAL_RUNS");
  const char* seedText = std::getenv("TORVEL_SIGNAL_SEED");
  const int runs = runsText != nullptr ? std::atoi(runsText) : 40;
  const unsigned seed =
      seedText != nullptr ? static_cast<unsigned>(std::atoll(seedText)) : std::random_device{}();
  SCOPED_TRACE("TORVEL_SIGNAL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  for (int run = 0; run < runs; ++run) {
    makeEmpty();
    std::ofstream(file("stdin"));
    std::ofstream(file("t.csv")) << "old\n";
    const int signal = signals[random() % 4];
    const auto delay = std::chrono::microseconds(random() % 20000);
    SCOPED_TRACE("run " + std::to_string(run) + ": signal " + std::to_string(signal) + " after " +
                 std::to_string(delay.count()) + " us");
    const pid_t pid =
        start("--headless --keys '{enter}{wait 300}' --trace t.csv --record r.gif --capture c.png",
              "", -1, noUnnamedFiles());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, signal);
    int killedBy = 0;
    const int status = ending(pid, &killedBy);
    // Before its handlers are in place (while the shell starts it, say), the signal kills.
    if (killedBy != signal) {
      EXPECT_TRUE(status == 0 || status == 128 + signal) << status << " " << errors();
    }
    for (const auto& name : names()) EXPECT_FALSE(name.ends_with(".tmp")) << name << " was left";
    const std::string trace = slurp(file("t.csv"));
    EXPECT_TRUE(trace == "old\n" || (trace.starts_with("step,") && trace.ends_with("\n")))
        << trace.substr(0, 100);
  }
}

}  // namespace
