// SPDX-License-Identifier: MIT
// The command line as a user meets it: the curve export, the light at any phase, the headless
// run and their errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flow/simulation.h"
#include "observe/folding.h"
#include "observe/light.h"
#include "observe/numbers.h"
#include "output/png.h"
#include "screen/error_line.h"
#include "support/gif_frames.h"
#include "support/torvel_command.h"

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
  // The last column is the phase, (time - 1) / 100 as stored: 0 at periapsis, 0.99 at the
  // pass's last step, with the stored value of 0.005 after one step.
  EXPECT_NE(r.out.find(",deltaMag,phase\n"), std::string::npos);
  EXPECT_NE(r.out.find(",1,0,0\n2,1,1,0,1.5,"), std::string::npos);
  EXPECT_NE(r.out.find(",0.00499999989\n3,1,1,"), std::string::npos);
  EXPECT_NE(r.out.find(",0.99000001\n200,1,2,1,1,"), std::string::npos);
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
  // 0.3 typed for both radii is stored as the default 0.3 is: two equal stars of radius
  // 27.000002 that do not exchange, so the curve is the default one's star 2 twice over.
  const Result equal = torvel("curve --set radius1=0.3 --set radius2=0.3");
  EXPECT_EQ(equal.status, 0);
  EXPECT_NE(equal.out.find("\n1,1,1,0,1,0,90,0,90,0,2290.22144,2290.22144,2290.22144,1,"),
            std::string::npos)
      << equal.out.substr(0, 400);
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
      {"curve --set radius2=1E37", 6, "Error 6  at pgm-ctr: 1414 \n", 0},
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

TEST(Cli, ProgramStartsWithTheParametersSetAsIfTyped) {
  const std::string set = temp("set.png"), typed = temp("typed.png");
  const Result a = torvel(
      "--set inclination=85 --set eccentricity=0.3 --headless --keys "
      "'{enter}{wait 300}' --capture " +
      set);
  // Two steps to reach each prompt, then the 300 steps of a fresh plot.
  const Result b = torvel(
      "--headless --keys '{enter}{wait 1}1{wait 1}85{enter}{wait 1}3{wait 1}0.3{enter}"
      "{wait 300}' --capture " +
      typed);
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  const std::string pageSet = slurp(set), pageTyped = slurp(typed);
  EXPECT_FALSE(pageSet.empty());
  EXPECT_TRUE(pageSet == pageTyped) << "the pages differ";
  std::remove(set.c_str());
  std::remove(typed.c_str());
  // A value the model cannot compute stops the program as a typed one would.
  const Result stop = torvel("--set mass-ratio=0 --headless --keys '{enter}{wait 10}'");
  EXPECT_EQ(stop.status, 11);
  const std::string divisionByZero =
      std::string(torvel::screen::errorExplanation(torvel::ErrorCode::divisionByZero)) + "\n";
  EXPECT_EQ(stop.err, "Error 11  at pgm-ctr: 2106 \n" + divisionByZero);
  // And one that stops it in the settings ends it before the first page.
  const Result early = torvel("--set luminosity1=-16777216 --headless --keys '{enter}'");
  EXPECT_EQ(early.status, 11);
  EXPECT_EQ(early.err, "Error 11  at pgm-ctr: 1122 \n" + divisionByZero);
}

TEST(Cli, BadOptionsGiveOneLineAndStatusTwo) {
  const std::string same = temp("same.out");
  // A descriptor open only for reading, on a private file, named as an output.
  const std::string readOnly = temp("read_only");
  std::ofstream(readOnly) << "kept\n";
  const std::string onReadOnly = " /dev/fd/3 3<" + readOnly;
  const std::string cases[] = {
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
      "--set inclination=90 curve",
      "--headless --set colour=3",
      "--headless --set inclination",
      "--headless --set radius1=",
      "--headless --keys-end live",
      "--headless --keys '{enter}' --keys-end later",
      // Refused before any window opens, so also where there is no display.
      "--set colour=3",
      "curve --passes 1000001",
      "curve --passes 1000000000000",
      "--headless --trace=",
      "--headless --trace= " + temp("next.csv"),
      "--headless --capture=",
      "--headless --keys-file /dev/zero",
      "--headless --keys-file /dev/urandom",
      "--headless --keys-file " + ::testing::TempDir(),
      "--headless --trace " + ::testing::TempDir(),
      "--headless --capture " + same + " --trace " + same,
      "--headless --capture " + same + " --trace " + ::testing::TempDir() + "/./" +
          std::filesystem::path(same).filename().string(),
      "--headless --keys '{enter}{wait 5}' --trace" + onReadOnly,
      "--headless --keys '{enter}{wait 5}' --capture" + onReadOnly,
      "--headless --keys '{enter}{wait 5}' --record" + onReadOnly,
      "model",
      "model --samples 0",
      "model --samples 2.5",
      "model --samples 3 --phases " + readOnly,
      "model --times " + readOnly,
      "model --samples 3 --period 2",
      "model --times " + readOnly + " --period -2 --t0 0",
      "model --times " + readOnly + " --period 2x --t0 0",
      "model --samples 3 --set eccentricity=1",
      "model --samples 3 --set luminosity1=-16777216",
      "model --phases /nonexistent/phases",
      "model --phases " + readOnly,  // "kept" is not a number
      "--headless model --samples 3",
      "simulate --span 1 --cadence 10",
      "simulate --period 2 --t0 0",
      "simulate --period 2 --t0 0 --span 1",
      "simulate --period 2 --t0 0 --span 1 --cadence 10 --times " + readOnly,
      "simulate --period 2 --t0 0 --span 1 --cadence 0",
      "simulate --period 2 --t0 0 --span 1 --cadence 10 --seed -1",
      "simulate --period 2 --t0 0 --span 1 --cadence 10 --seed 18446744073709551616",
      "simulate --period 2 --t0 0 --span 1 --cadence 10 --noise -1",
      "simulate --period 0 --t0 0 --span 1 --cadence 10",
      "fit",
      "fit " + readOnly,
      "fit /nonexistent/curve.txt --period 2",
      "fit " + readOnly + " --period 2",  // "kept" is no time
      "fit " + readOnly + " --period 2 --columns time,bogus",
      "fit " + readOnly + " --period 2 --loss l2",
      "fit " + readOnly + " --period 2 --set radius1",
      "fit " + readOnly + " --period 2 --output /nonexistent/dir/fit.csv",
  };
  for (const std::string& args : cases) {
    const Result r = torvel(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(lineCount(r.err), 1) << args << ": " << r.err;
  }
  // Nothing was written on the way.
  EXPECT_FALSE(std::filesystem::exists(same));
  EXPECT_FALSE(std::filesystem::exists(temp("next.csv")));
  EXPECT_EQ(slurp(readOnly), "kept\n");
  std::remove(readOnly.c_str());
}

// The light at any phase: the library's numbers, written so that they read back exactly.
TEST(Cli, ModelWritesTheLightAtThePhasesOrTimesAsked) {
  const std::string settings =
      "--set inclination=86 --set eccentricity=0.2 --set periapsis=30 --set radius2=0.2";
  torvel::Simulation sim;
  for (const auto& [number, value] :
       std::vector<std::pair<int, double>>{{1, 86}, {3, 0.2}, {2, 30}, {6, 0.2}}) {
    sim.apply(number, torvel::Ext(value));
  }
  const torvel::observe::LightModel light(torvel::observe::binaryOf(sim.parameters()));

  const Result samples = torvel("model " + settings + " --samples 200");
  ASSERT_EQ(samples.status, 0) << samples.err;
  std::istringstream rows(samples.out);
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line, "phase,flux,deltaMag");
  for (int k = 0; k < 200; ++k) {
    ASSERT_TRUE(std::getline(rows, line));
    const double phase = k / 200.0;
    const double flux = light.flux(phase);
    std::string expected = torvel::observe::formatReal(phase) + "," +
                           torvel::observe::formatReal(flux) + "," +
                           torvel::observe::formatReal(torvel::observe::deltaMag(flux));
    EXPECT_EQ(line, expected) << "row " << k;
  }
  EXPECT_FALSE(std::getline(rows, line));

  // Times fold by the period from the primary minimum; comments and blank lines are skipped.
  const std::string times = temp("times.txt");
  std::ofstream(times) << "# BJD - 2450000\n7119.52217\n\n7120.75 0.1\n";
  const Result folded =
      torvel("model " + settings + " --times " + times + " --period 2.4611357 --t0 7119.52217");
  ASSERT_EQ(folded.status, 0) << folded.err;
  const double phase = torvel::observe::phaseOf(7120.75, 2.4611357, 7119.52217);
  EXPECT_EQ(folded.out,
            "time,phase,flux,deltaMag\n7119.52217,0," + torvel::observe::formatReal(light.flux(0)) +
                "," + torvel::observe::formatReal(torvel::observe::deltaMag(light.flux(0))) +
                "\n7120.75," + torvel::observe::formatReal(phase) + "," +
                torvel::observe::formatReal(light.flux(phase)) + "," +
                torvel::observe::formatReal(torvel::observe::deltaMag(light.flux(phase))) + "\n");
  std::remove(times.c_str());
}

// Synthetic observations read back by the fit, which finds the system again and writes its
// report, its JSON and the fitted curve.
TEST(Cli, SimulatedObservationsAreFittedBack) {
  const std::string observations = temp("simulated.txt");
  const std::string fitted = temp("fitted.csv");
  const std::string system =
      "--set inclination=88 --set radius2=0.1 --set radius1=0.2 --set luminosity1=0.3";
  const std::string simulate =
      "simulate " + system + " --period 3 --t0 0.5 --span 6 --cadence 5 --seed 4";
  const Result simulated = torvel(simulate);
  ASSERT_EQ(simulated.status, 0) << simulated.err;
  EXPECT_EQ(simulated.out.rfind("# torvel simulate", 0), 0u);
  EXPECT_EQ(torvel(simulate).out, simulated.out);
  std::ofstream(observations) << simulated.out;

  const Result report =
      torvel("fit " + observations + " --columns time,flux,error --period 3 --output " + fitted);
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("To see it: torvel --set inclination=88.0000002 "), std::string::npos)
      << report.out;
  EXPECT_EQ(slurp(fitted).rfind("time,phase,observed,model,residual\n", 0), 0u);
  const Result json =
      torvel("fit " + observations + " --columns time,flux,error --period 3 --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.front(), '{');
  std::remove(observations.c_str());
  std::remove(fitted.c_str());
}

TEST(Cli, MessagesStateTheRuleAndQuoteWhatWasTypedSafely) {
  const std::string readOnly = temp("read_only_message");
  std::ofstream(readOnly) << "kept\n";
  struct Case {
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"curve --passes 1000000000000",
       "torvel: --passes takes a whole number from 1 to 1000000, got '1000000000000'\n"},
      {"curve --set \"$(printf '\\033[31m')" + std::string(100, 'x') + "=1\"",
       "torvel: unknown parameter '\\x1b[31m" + std::string(35, 'x') +
           "...' in --set (known: inclination, periapsis, eccentricity, mass-ratio, radius1, "
           "radius2, luminosity1)\n"},
      {"--headless --keys-file /dev/zero",
       "torvel: the key file '/dev/zero' is too large: a key script may have at most 4194304 "
       "bytes (4 MiB)\n"},
      {"--headless --keys-file /", "torvel: the key file '/' is a directory\n"},
      {"--headless --trace=", "torvel: --trace needs a value, got an empty one\n"},
      {"--headless --keys '{enter}{wait 5}' --trace /dev/fd/3 3<" + readOnly,
       "torvel: cannot write '/dev/fd/3': descriptor 3 is open only for reading\n"},
      {"--headless --keys \"\" --trace \"$(printf '/nonexistent/\\033[31mRED\\n\\rFAKE')\"",
       "torvel: cannot write '/nonexistent/\\x1b[31mRED\\n\\x0dFAKE': the folder '/nonexistent' "
       "does "
       "not exist\n"},
      {"--headless",
       "torvel: --headless has nothing to run: give --keys, --keys-file or --skip-title, or an "
       "output (--capture, --trace, --record)\n"},
      {"--headless --keys x --keys-file " + readOnly,
       "torvel: --keys and --keys-file both give a key script: give one of them\n"},
      // A --set value is one whole number as the dialogue reads it, or refused with a hint.
      {"--headless --set inclination=85,5",
       "torvel: --set inclination=85,5: not a number; write 85.5\n"},
      {"curve --set radius1=40%", "torvel: --set radius1=40%: not a number; write 0.4\n"},
      {"curve --set inclination=abc",
       "torvel: --set inclination=abc: not a number; write one such as 85 or 85.5\n"},
      {"curve --set radius1=0.400000000000000000",
       "torvel: --set radius1=0.400000000000000000: more than 18 digits; write 0.4\n"},
      {"model --samples 5 --set inclination=1e400",
       "torvel: --set inclination=1e400: the power of ten is out of range; write a number such "
       "as 1e30 or 2.5e-7\n"},
  };
  for (const Case& c : cases) {
    const Result r = torvel(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  std::remove(readOnly.c_str());
}

// Runs a command line in bash; the status and standard error.
Result bash(const std::string& line) {
  const std::string err = temp("bash_stderr");
  const std::string command = "bash -c '" + line + "' 2>" + err + " </dev/null";
  const int raw = std::system(command.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = slurp(err);
  std::remove(err.c_str());
  return r;
}

TEST(Cli, FailedWritesAreSaidAndAReaderThatLeavesEndsTheExportQuietly) {
  const std::string program = torvel::testing::torvelCommandLine();
  // The shell opens /dev/full; the program only writes to its standard output.
  const Result full = bash(program + " curve --passes 20 >/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            "torvel: cannot write the light curve to standard output: No space left on device\n");
  const Result gone = bash("set -o pipefail; " + program + " curve --passes 3000 | head -c 10 >" +
                           temp("head_out"));
  EXPECT_EQ(gone.status, 141);
  EXPECT_EQ(gone.err, "");
  std::remove(temp("head_out").c_str());

  // A trace onto a full device: a private node of it where we may make one.
  std::string device = "/dev/full";
  const std::string privateFull = temp("full");
  if (::geteuid() == 0 && ::mknod(privateFull.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    device = privateFull;
  }
  const Result trace = torvel("--headless --keys '{enter}{wait 5}' --trace " + device);
  EXPECT_EQ(trace.status, 1);
  EXPECT_EQ(trace.err, "torvel: cannot write the trace file: cannot write '" + device +
                           "': No space left on device\n");
  std::remove(privateFull.c_str());
}

// A standard descriptor the program is started without is never given to a file it opens:
// the trace is the same as with all three open, and standard output and error stay closed
// for what would go there.
TEST(Cli, ClosedStandardDescriptorsAreNeverGivenToAFile) {
  const std::string program = torvel::testing::torvelCommandLine();
  const std::string trace = temp("closed.csv"), expected = temp("open.csv");
  const std::string run =
      program + " --headless --keys \"{enter}{wait 10}3 1{enter}{wait 10}\" --trace ";
  ASSERT_EQ(bash(run + expected).status, 11);
  for (const std::string closed : {"2>&-", ">&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closed);
    EXPECT_EQ(bash(run + trace + " " + closed).status, 11);
    EXPECT_EQ(slurp(trace), slurp(expected));
  }
  const Result toStandardOutput = bash(program + " --headless --keys \"\" --trace - >&-");
  EXPECT_EQ(toStandardOutput.status, 2);
  EXPECT_EQ(toStandardOutput.err, "torvel: cannot write '-': descriptor 1 is not open\n");
  const Result curve = bash(program + " curve >&-");
  EXPECT_EQ(curve.status, 1);
  EXPECT_EQ(curve.err,
            "torvel: cannot write the light curve to standard output: Bad file descriptor\n");
  std::remove(trace.c_str());
  std::remove(expected.c_str());
}

TEST(Cli, HelpAndVersion) {
  const Result help = torvel("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("torvel COMMAND --help"), std::string::npos);
  // The parameters and the keys are named; the parser's own type hints are not shown.
  for (const char* named : {"mass-ratio (M2/M1)", "luminosity1 (star 1's share", "Ctrl+F5"}) {
    EXPECT_NE(help.out.find(named), std::string::npos) << named;
  }
  for (const char* hint : {":{", "INT in", "Excludes:"}) {
    EXPECT_EQ(help.out.find(hint), std::string::npos) << hint;
  }
  // Each command's help stands alone: it does not point to the commands' help again.
  for (const char* command : {"curve", "model", "simulate", "fit"}) {
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    const Result own = torvel(std::string(command) + " --help");
    EXPECT_EQ(own.status, 0) << command;
    EXPECT_EQ(own.out.find("COMMAND --help"), std::string::npos) << command;
  }
  const Result version = torvel("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("torvel ", 0), 0u);
}

// --skip-title presses the title's Enter: the run is that of the same keys after an {enter},
// and without keys the capture shows the page of the first step.
TEST(Cli, SkipTitleStartsOnThePlotAsAfterTheTitlesEnter) {
  struct Case {
    std::string skipping;
    std::string typed;
  };
  const Case cases[] = {
      {"--skip-title", "--keys '{enter}'"},
      {"--skip-title --keys '{wait 40}'", "--keys '{enter}{wait 40}'"},
      {"--skip-title --set radius2=0.2 --keys '{wait 5}5.1{enter}{wait 9}'",
       "--set radius2=0.2 --keys '{enter}{wait 5}5.1{enter}{wait 9}'"},
  };
  const std::string a = temp("skipped.png"), b = temp("typed.png");
  const std::string ta = temp("skipped.csv"), tb = temp("typed.csv");
  for (const Case& c : cases) {
    const Result skipped =
        torvel("--headless " + c.skipping + " --capture " + a + " --trace " + ta);
    const Result typed = torvel("--headless " + c.typed + " --capture " + b + " --trace " + tb);
    EXPECT_EQ(skipped.status, 0) << c.skipping << ": " << skipped.err;
    EXPECT_EQ(typed.status, 0) << c.typed << ": " << typed.err;
    const auto page = torvel::platform::readPagePng(a);
    ASSERT_TRUE(page.has_value()) << c.skipping;
    EXPECT_TRUE(*page == torvel::platform::readPagePng(b).value_or(torvel::platform::Page{}))
        << c.skipping;
    EXPECT_EQ(slurp(ta), slurp(tb)) << c.skipping;
    EXPECT_GT(lineCount(slurp(ta)), 1) << c.skipping;
  }
  for (const std::string& file : {a, b, ta, tb}) std::remove(file.c_str());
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
  // The line as on the page, then what it means in words.
  EXPECT_EQ(stop.err,
            "Error 11  at pgm-ctr: 2106 \nDivision by zero: the values given cannot be computed "
            "(for example a mass ratio of 0 or an eccentricity of 1).\n");
  EXPECT_EQ(lineCount(slurp(csv)), 1 + 3);  // the rows before the stop are kept
  std::remove(csv.c_str());
}

TEST(Cli, SignalsEndAHeadlessRunCleanly) {
  // Each ending signal, and SIGTERM twice at once as `timeout` sends it.
  const std::vector<int> cases = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, -SIGTERM};
  for (const int signalCase : cases) {
    const int signal = signalCase < 0 ? -signalCase : signalCase;
    const bool twice = signalCase < 0;
    const std::string dir = temp("signal_dir_" + std::to_string(signalCase));
    std::filesystem::create_directory(dir);
    const std::string csv = dir + "/trace.csv", png = dir + "/page.png", gif = dir + "/run.gif";
    std::vector<std::string> words = torvelCommand();
    for (const char* arg : {"--headless", "--keys", "{enter}{wait 1000000000}", "--trace"})
      words.push_back(arg);
    words.insert(words.end(), {csv, "--capture", png, "--record", gif});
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
    // Let it run some steps, then interrupt it (the unfinished trace has no name to wait for).
    ::usleep(300000);
    ::kill(child, signal);
    if (twice) ::kill(child, signal);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw)) << signalCase;
    EXPECT_EQ(WEXITSTATUS(raw), 128 + signal) << signalCase;
    // The trace is complete up to the last step, the picture is written, nothing else is left.
    const std::string trace = slurp(csv);
    EXPECT_GT(lineCount(trace), 1);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    std::istringstream rows(trace);
    // Every row has the 19 cells of the header.
    for (std::string row; std::getline(rows, row);) {
      ASSERT_EQ(std::count(row.begin(), row.end(), ','), 18) << row;
    }
    EXPECT_TRUE(torvel::platform::readPagePng(png).has_value());
    const auto recording = torvel::testing::readGif(gif);
    ASSERT_TRUE(recording.has_value());
    EXPECT_GT(recording->frames.size(), 10u);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3);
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
