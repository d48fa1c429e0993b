// SPDX-License-Identifier: MIT
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "flow/curve.h"
#include "flow/program.h"
#include "flow/trace.h"
#include "output/output_file.h"
#include "output/png.h"
#include "output/quoted.h"
#include "output/recording.h"
#include "platform/headless/key_script.h"
#include "platform/headless/scripted_platform.h"
#include "platform/signals.h"
#include "screen/error_line.h"
#include "screen/screen_services.h"
#ifdef TORVEL_HAVE_SDL
#include "platform/sdl/sdl_platform.h"
#endif

#ifndef TORVEL_VERSION
#define TORVEL_VERSION "0"
#endif

namespace torvel {
namespace {

constexpr int kUsageError = 2;
constexpr int kOutputError = 1;
// The most passes the curve command writes: 199 million rows, some 30 GB of CSV.
constexpr long kMaxPasses = 1'000'000;

bool parsePasses(const std::string& text, long& passes) {
  if (text.empty() || text.size() > 7) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  passes = std::stol(text);
  return passes >= 1 && passes <= kMaxPasses;
}

// What the program run needs from the command line.
struct RunOptions {
  bool headless = false;
  std::string keys;
  std::string keysFile;
  std::string capture;
  std::string capturePage = "visual";
  std::string trace;
  std::string record;
  std::string pictureAspect;  // empty: each output's own default
  std::string pictureDir;     // empty: the current folder, checked only when a key writes there
  int scale = 2;
  std::string aspect = "4:3";
  bool fullscreen = false;
  int speed = 60;
  bool mute = false;
  std::vector<ParameterSetting> settings;
};

// The folder the window's picture keys write to must exist and take new files.
std::optional<std::string> checkPictureDir(const std::string& dir) {
  auto probe = platform::checkOutput(dir + "/torvel-picture-check");
  if (auto* problem = std::get_if<std::string>(&probe)) {
    return "--picture-dir " + platform::quoted(dir) + " cannot take pictures: " + *problem;
  }
  return std::nullopt;
}

// What the run has to finish should a library end the process with exit() while it runs, as
// Xlib does when the connection to the display is lost: the files written so far are kept.
std::function<void()> g_finishAtExit;

void finishAtExit() {
  if (g_finishAtExit) std::exchange(g_finishAtExit, nullptr)();
}

struct FinishAtExit {
  explicit FinishAtExit(std::function<void()> finish) {
    static const bool registered = std::atexit(finishAtExit) == 0;
    (void)registered;
    g_finishAtExit = std::move(finish);
  }
  ~FinishAtExit() { g_finishAtExit = nullptr; }
  FinishAtExit(const FinishAtExit&) = delete;
  FinishAtExit& operator=(const FinishAtExit&) = delete;
};

int usageError(const std::string& message) {
  std::cerr << (message.rfind("torvel: ", 0) == 0 ? "" : "torvel: ") << message << "\n";
  return kUsageError;
}

// Runs the program on the chosen platform; everything is checked before anything runs.
int runInteractive(const RunOptions& options) {
  std::optional<platform::KeyScript> script;
  if (!options.keys.empty() || !options.keysFile.empty()) {
    std::string text = options.keys;
    if (auto problem = platform::checkKeyScriptSize(text.size())) {
      return usageError("--keys is too long: " + *problem);
    }
    if (!options.keysFile.empty()) {
      if (auto problem = platform::readKeyScriptFile(options.keysFile, text)) {
        return usageError(*problem);
      }
    }
    auto parsed = platform::parseKeyScript(text);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
      return usageError("bad key script: " + *problem);
    }
    script = std::get<platform::KeyScript>(std::move(parsed));
  }
#ifndef TORVEL_HAVE_PICTURES
  // The WebAssembly build (the Node command) has neither libpng nor libgif.
  if (!options.capture.empty() || !options.record.empty()) {
    return usageError(std::string("this build writes no pictures: ") +
                      (options.capture.empty() ? "--record" : "--capture") + " is not available");
  }
#endif
  // Every output is checked before anything runs, and no two may name the same file.
  std::vector<platform::OutputTarget> outputs;
  std::vector<std::string> outputNames;
  for (const auto& [name, path] :
       {std::pair<std::string, std::string>{"--capture", options.capture},
        {"--trace", options.trace},
        {"--record", options.record}}) {
    if (path.empty()) continue;
    auto checked = platform::checkOutput(path);
    if (auto* problem = std::get_if<std::string>(&checked)) return usageError(*problem);
    outputs.push_back(std::get<platform::OutputTarget>(std::move(checked)));
    outputNames.push_back(name);
  }
  std::vector<const platform::OutputTarget*> targets;
  targets.reserve(outputs.size());
  for (const auto& target : outputs) targets.push_back(&target);
  if (auto problem = platform::checkDistinct(targets, outputNames)) return usageError(*problem);
  const auto targetOf = [&](const std::string& name) -> const platform::OutputTarget* {
    for (std::size_t i = 0; i < outputNames.size(); ++i) {
      if (outputNames[i] == name) return &outputs[i];
    }
    return nullptr;
  };

  // Pictures for tools are the exact page unless asked otherwise; the window's keys save what
  // a person sees, at 4:3.
  using platform::PictureAspect;
  const auto aspectOr = [&](PictureAspect fallback) {
    if (options.pictureAspect.empty()) return fallback;
    return options.pictureAspect == "4:3" ? PictureAspect::fourThree : PictureAspect::square;
  };
  std::optional<platform::CaptureRequest> capture;
  if (!options.capture.empty()) {
    capture =
        platform::CaptureRequest{options.capture,
                                 options.capturePage == "0"   ? platform::CapturedPage::page0
                                 : options.capturePage == "1" ? platform::CapturedPage::page1
                                                              : platform::CapturedPage::visual,
                                 aspectOr(PictureAspect::square)};
  }
  if (!options.pictureDir.empty()) {
    if (auto problem = checkPictureDir(options.pictureDir)) return usageError(*problem);
  }
  platform::RecordingOptions recording;
  if (const platform::OutputTarget* target = targetOf("--record")) recording.record = *target;
  recording.recordAspect = aspectOr(PictureAspect::square);
  recording.keysAspect = aspectOr(PictureAspect::fourThree);
  if (!options.pictureDir.empty()) recording.pictureDir = options.pictureDir;
  recording.speed = options.speed;
  recording.realTimeWaits = !options.headless && !script;
  platform::Recorder recorder(recording);
  if (auto problem = recorder.start()) return usageError(*problem);

  // From here on a signal ends the run through its clean ending, in every mode.
  platform::noteEndingSignals();
  std::unique_ptr<platform::Platform> backend;
  platform::ScriptedPlatform* front = nullptr;
  if (options.headless) {
    auto headless = std::make_unique<platform::ScriptedPlatform>(
        script.value_or(platform::KeyScript{}), capture);
    front = headless.get();
    backend = std::move(headless);
  } else {
#ifdef TORVEL_HAVE_SDL
    platform::sdl::WindowOptions window;
    window.scale = options.scale;
    window.aspect = options.aspect == "1:1" ? platform::sdl::WindowOptions::Aspect::square
                                            : platform::sdl::WindowOptions::Aspect::fourThree;
    window.fullscreen = options.fullscreen;
    window.speed = options.speed;
    window.mute = options.mute;
    window.hotkeys = &recorder;
    std::string problem;
    backend = platform::sdl::createSdlPlatform(window, &problem);
    if (!backend) return usageError(problem);
    if (script || capture) {
      // A script drives the window as it drives the headless mode; a capture is written when
      // the display is given back.
      auto scripted =
          std::make_unique<platform::ScriptedPlatform>(script, capture, std::move(backend));
      front = scripted.get();
      backend = std::move(scripted);
    }
#else
    return usageError("this build has no window; use --headless");
#endif
  }
  if (!options.headless || recording.record) {
    backend = std::make_unique<platform::RecordingPlatform>(std::move(backend), recorder);
  }

  TraceFile trace;
  if (const platform::OutputTarget* target = targetOf("--trace")) {
    if (auto problem = trace.open(*target)) return usageError(*problem);
  }

  const FinishAtExit finisher([&] {
    recorder.finish();
    for (const std::string& problem : recorder.problems()) {
      std::cerr << "torvel: " << problem << "\n";
    }
    if (auto problem = trace.finish()) std::cerr << "torvel: " << *problem << "\n";
  });
  auto screen = std::make_unique<screen::ScreenServices>(*backend);
  const ProgramEnd end = runProgram(*screen, trace.isOpen() ? &trace : nullptr, options.settings);
  int status = end.status;
  if (!end.errorLine.empty()) {
    std::cerr << end.errorLine << "\n"
              << screen::errorExplanation(static_cast<ErrorCode>(end.status)) << "\n";
  }

  for (const std::string& problem : recorder.problems()) {
    std::cerr << "torvel: " << problem << "\n";
  }
  if (recorder.failed() && status == 0) status = kOutputError;
  if (front != nullptr && front->captureError()) {
    std::cerr << "torvel: " << *front->captureError() << "\n";
    if (status == 0) status = kOutputError;
  }
  if (auto problem = trace.finish()) {
    std::cerr << "torvel: " << *problem << "\n";
    if (status == 0) status = kOutputError;
  }
  return status;
}

}  // namespace

int runTorvel(int argc, char** argv) {
  CLI::App app{"TORVEL plots the light curve of an eclipsing binary star.", "torvel"};
  app.set_version_flag("--version", std::string("torvel ") + TORVEL_VERSION);
  app.require_subcommand(0, 1);
  app.footer("The curve export has options of its own: see torvel curve --help.");
  RunOptions run;
  // The options of the program itself, which the curve command does not take.
  std::vector<CLI::Option*> programOptions;
  auto program = [&](CLI::Option* option) {
    programOptions.push_back(option);
    return option;
  };
  program(app.add_flag("--headless", run.headless,
                       "Run without a window (keys from --keys, pictures by --capture)"));
  auto* keys = program(
      app.add_option("--keys", run.keys, "Keys to type, e.g. \"{enter}5.2{enter}{wait 100}\"")
          ->type_name("SCRIPT"));
  program(app.add_option("--keys-file", run.keysFile, "Read the key script from a file")
              ->type_name("FILE")
              ->excludes(keys));
  program(app.add_option("--capture", run.capture,
                         "At the end, write the shown page (or --capture-page) as a PNG picture")
              ->type_name("FILE.png"));
  program(app.add_option("--capture-page", run.capturePage, "The page --capture writes: 0 or 1")
              ->check(CLI::IsMember({"0", "1"}))
              ->type_name("0|1"));
  program(app.add_option("--trace", run.trace, "Write one CSV row per step of the main cycle")
              ->type_name("FILE.csv"));
  program(app.add_option("--record", run.record,
                         "Record every page shown as an animated GIF, one frame per step")
              ->type_name("FILE.gif"));
  program(app.add_option("--picture-aspect", run.pictureAspect,
                         "Pictures at 1:1 (640 x 350, the default of --capture and --record) or "
                         "4:3 (1280 x 960, the default of the window's picture keys)")
              ->check(CLI::IsMember({"4:3", "1:1"}))
              ->type_name("4:3|1:1"));
  program(app.add_option("--picture-dir", run.pictureDir,
                         "Folder for the window's screenshots and recordings (default: here)")
              ->type_name("DIR"));
  program(
      app.add_option("--scale", run.scale, "Starting window size: the page this many times over")
          ->check(CLI::Range(1, 16))
          ->type_name("N"));
  program(app.add_option("--aspect", run.aspect,
                         "Show the pages at 4:3 (default) or with square pixels")
              ->check(CLI::IsMember({"4:3", "1:1"}))
              ->type_name("4:3|1:1"));
  program(app.add_flag("--fullscreen", run.fullscreen, "Start in full screen (Alt+Enter toggles)"));
  program(app.add_option("--speed", run.speed, "Steps of the main cycle per second, 0 for unpaced")
              ->check(CLI::Range(0, 100000))
              ->type_name("N"));
  program(app.add_flag("--mute", run.mute, "No beep"));
  std::vector<std::string> programSettingTexts;
  program(app.add_option("--set", programSettingTexts,
                         "Start with a parameter set, NAME=VALUE, as if typed after the title "
                         "screen; the names of 'torvel curve --set' (repeatable, in order)")
              ->type_name("NAME=VALUE"));

  CLI::App* curve = app.add_subcommand(
      "curve", "Write the light curve of a parameter set to standard output as CSV.");
  std::vector<std::string> settingTexts;
  std::string passesText = "1";
  curve
      ->add_option("--set", settingTexts,
                   "Set a parameter before computing, NAME=VALUE; NAME is one of inclination, "
                   "periapsis, eccentricity, mass-ratio, radius1, radius2, luminosity1 "
                   "(repeatable, applied in order)")
      ->type_name("NAME=VALUE");
  curve
      ->add_option(
          "--passes", passesText,
          "Number of passes of 199 steps, 1 to " + std::to_string(kMaxPasses) + " (default 1)")
      ->type_name("N");

  // "--trace=" gives no value; the parser would take the next argument as the file name. An
  // empty key script is a script (it ends the run at the title), so --keys may be empty.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.starts_with("--") && arg.find('=') == arg.size() - 1 && arg != "--keys=") {
      std::cerr << "torvel: " << platform::printable(arg.substr(0, arg.size() - 1), 40)
                << " needs a value, got an empty one\n";
      return kUsageError;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The message may quote what was typed: shown cut short and with control characters
    // escaped.
    std::cerr << "torvel: " << platform::printable(e.what(), 200) << " (see torvel --help)\n";
    return kUsageError;
  }
  // An option given an empty value ("--trace=") is a mistake, never "no file".
  for (const CLI::App* command :
       {static_cast<const CLI::App*>(&app), static_cast<const CLI::App*>(curve)}) {
    for (const CLI::Option* option : command->get_options()) {
      if (option->count() == 0 || option->get_expected_min() == 0 || option == keys) continue;
      for (const std::string& value : option->results()) {
        if (value.empty()) {
          std::cerr << "torvel: " << option->get_name() << " needs a value, got an empty one\n";
          return kUsageError;
        }
      }
    }
  }

  if (curve->parsed()) {
    for (const CLI::Option* option : programOptions) {
      if (option->count() > 0) {
        std::cerr << "torvel: " << option->get_name() << " is an option of the program, not of "
                  << "'torvel curve'\n";
        return kUsageError;
      }
    }
    CurveOptions options;
    for (const std::string& text : settingTexts) {
      std::string problem;
      auto setting = parseSetting(text, "--set", problem);
      if (!setting) {
        std::cerr << "torvel: " << problem << "\n";
        return kUsageError;
      }
      options.settings.push_back(*setting);
    }
    if (!parsePasses(passesText, options.passes)) {
      std::cerr << "torvel: --passes takes a whole number from 1 to " << kMaxPasses << ", got "
                << platform::quoted(passesText) << "\n";
      return kUsageError;
    }
    // A reader that goes away shows as EPIPE, which ends the export quietly.
    std::signal(SIGPIPE, SIG_IGN);
    return runCurve(options, stdout, stderr);
  }

  // Every setting is checked before any window opens.
  for (const std::string& text : programSettingTexts) {
    std::string problem;
    auto setting = parseSetting(text, "--set", problem);
    if (!setting) return usageError(problem);
    run.settings.push_back(*setting);
  }
  return runInteractive(run);
}

}  // namespace torvel
