// The command line as a user meets it: the curve export, the headless run and their errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png.h"

extern char** environ;

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string temp(const std::string& name) {
  return ::testing::TempDir() + "cli_test_" + std::to_string(::getpid()) + "_" + name;
}

// The program and, in a cross build, the emulator that runs it ("qemu-aarch64 -L ...").
std::vector<std::string> torvelCommand() {
  std::vector<std::string> words;
  std::istringstream runner(TORVEL_RUNNER);
  for (std::string word; runner >> word;) words.push_back(word);
  words.push_back(TORVEL_BINARY);
  return words;
}

// Runs torvel with the given arguments (already quoted for the shell).
Result torvel(const std::string& args) {
  const std::string out = temp("stdout"), err = temp("stderr");
  std::string command;
  for (const std::string& word : torvelCommand()) command += word + " ";
  command += args + " >" + out + " 2>" + err + " </dev/null";
  const int raw = std::system(command.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

int lineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(Cli, CurveWritesAHeaderAndOneRowPerStep) {
  const Result r = torvel("curve --passes 2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lineCount(r.out), 1 + 2 * 199);
  EXPECT_EQ(r.out.rfind("step,run,pass,panel,time,trueAnomaly,", 0), 0u);
  EXPECT_NE(r.out.find("\n1,1,1,0,1,0,90,0,90,0,"), std::string::npos);
  EXPECT_NE(r.out.find("\n200,1,2,1,1,0,90,"), std::string::npos);
}

TEST(Cli, CurveSettingsAreReadLikeTypedValues) {
  // "&H5A" is 90 as the prompt reads it; radius1 0.2 makes star 1 the smaller, so the stars
  // exchange and radius 1 becomes the old radius 2.
  const Result hex = torvel("curve --set inclination=\\&H5A");
  const Result decimal = torvel("curve --set inclination=90");
  EXPECT_EQ(hex.status, 0);
  EXPECT_EQ(hex.out, decimal.out);
  const Result exchanged = torvel("curve --set radius1=0.2");
  EXPECT_EQ(exchanged.status, 0);
  // Full discs of radius 27 and 18: 2290.22144 and pi * 18^2.
  EXPECT_NE(exchanged.out.find(",2290.22144,1017.87604,"), std::string::npos)
      << exchanged.out.substr(0, 400);
}

struct FaultCase {
  const char* args;
  int status;
  const char* line;
  int rows;
};

TEST(Cli, CurveFaultsEndLikeTheErrorStop) {
  const FaultCase cases[] = {
      {"curve --set eccentricity=1", 11, "Error 11  at pgm-ctr: 2121 \n", 1},
      {"curve --set eccentricity=1.5", 5, "Error 5  at pgm-ctr: 2121 \n", 1},
      {"curve --set mass-ratio=0", 11, "Error 11  at pgm-ctr: 2106 \n", 0},
      {"curve --set radius1=1E300", 6, "Error 6  at pgm-ctr: 1405 \n", 0},
      {"curve --set luminosity1=-16777216", 11, "Error 11  at pgm-ctr: 1122 \n", 0},
      {"curve --set radius2=0 --set radius1=0", 11, "Error 11  at pgm-ctr: 3202 \n", 0},
  };
  for (const auto& c : cases) {
    const Result r = torvel(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.line) << c.args;
    EXPECT_EQ(lineCount(r.out), 1 + c.rows) << c.args;
  }
}

TEST(Cli, BadOptionsGiveOneLineAndStatusTwo) {
  const char* cases[] = {
      "curve --set colour=3",
      "curve --set inclination",
      "curve --set radius1=",
      "curve --passes 0",
      "curve --passes -3",
      "curve --passes 1.5",
      "curve --passes abc",
      "curve --frobnicate",
      "--headless --keys '{nokey}'",
      "--headless --keys '{wait -1}'",
      "--headless --keys '{code 256}'",
      "--headless --keys-file /nonexistent/keys",
      "--headless --capture /nonexistent/dir/x.png",
      "--headless --capture-page 2",
      "--headless --trace /nonexistent/dir/t.csv",
      "--speed -1",
      "--headless curve",
      "--trace /tmp/x.csv curve",
  };
  for (const char* args : cases) {
    const Result r = torvel(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(lineCount(r.err), 1) << args << ": " << r.err;
  }
}

TEST(Cli, HelpAndVersion) {
  const Result help = torvel("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("curve"), std::string::npos);
  const Result version = torvel("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("torvel ", 0), 0u);
}

TEST(Cli, HeadlessRunWritesCaptureAndTraceAndReportsTheErrorStop) {
  const std::string png = temp("page.png"), csv = temp("trace.csv");
  const Result ok =
      torvel("--headless --keys '{enter}{wait 3}' --capture " + png + " --trace " + csv);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(lineCount(slurp(csv)), 1 + 3);
  auto page = torvel::platform::readPagePng(png);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->at(420, 82), 9);  // the third step, shown at the end, has star 1 there
  std::remove(png.c_str());

  const Result stop = torvel("--headless --keys '{enter}{wait 2}40{enter}' --trace " + csv);
  EXPECT_EQ(stop.status, 11);
  EXPECT_EQ(stop.err, "Error 11  at pgm-ctr: 2106 \n");
  EXPECT_EQ(lineCount(slurp(csv)), 1 + 3);  // the rows before the stop are kept
  std::remove(csv.c_str());
}

TEST(Cli, SignalsEndAHeadlessRunCleanly) {
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string dir = temp("signal_dir_" + std::to_string(signal));
    std::filesystem::create_directory(dir);
    const std::string csv = dir + "/trace.csv", png = dir + "/page.png";
    std::vector<std::string> words = torvelCommand();
    for (const char* arg : {"--headless", "--keys", "{enter}{wait 1000000000}", "--trace"})
      words.push_back(arg);
    words.insert(words.end(), {csv, "--capture", png});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn rather than fork and exec: under qemu-user (a cross build's tests) the child
    // of a plain fork hangs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    ASSERT_EQ(::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Let it run some steps, then interrupt it.
    // (A child that ends before it writes anything would leave the loop waiting for ever.)
    int early = 0;
    while (!std::filesystem::exists(dir) || std::filesystem::is_empty(dir)) {
      ASSERT_EQ(::waitpid(child, &early, WNOHANG), 0) << "the program ended before its first step";
      ::usleep(10000);
    }
    ::usleep(200000);
    ::kill(child, signal);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw)) << signal;
    EXPECT_EQ(WEXITSTATUS(raw), 128 + signal);
    // The trace is complete up to the last step, the picture is written, nothing else is left.
    const std::string trace = slurp(csv);
    EXPECT_GT(lineCount(trace), 1);
    EXPECT_EQ(trace.back(), '\n');
    EXPECT_TRUE(torvel::platform::readPagePng(png).has_value());
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2);
    std::filesystem::remove_all(dir);
  }
}

TEST(Cli, CapturePageChoosesThePage) {
  const std::string png = temp("p1.png");
  // After one step page 0 is shown and page 1 carries the step.
  const Result r = torvel("--headless --keys '{enter}{wait 1}' --capture-page 1 --capture " + png);
  EXPECT_EQ(r.status, 0);
  auto page = torvel::platform::readPagePng(png);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->at(510, 82), 11);
  std::remove(png.c_str());
}

}  // namespace
