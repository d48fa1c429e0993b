#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/curve.h"
#include "flow/program.h"
#include "flow/trace.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/interrupts.h"
#include "platform/headless/key_script.h"
#ifdef TORVEL_HAVE_PNG
#include "platform/png.h"
#endif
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

// Splits NAME=VALUE of --set; the value is read later by the rules of the line input.
std::optional<ParameterSetting> parseSetting(const std::string& text, std::string& problem) {
  const auto equals = text.find('=');
  if (equals == std::string::npos) {
    problem = "--set needs NAME=VALUE, got '" + text + "'";
    return std::nullopt;
  }
  const std::string name = text.substr(0, equals);
  const auto& names = parameterNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      if (equals + 1 == text.size()) {
        problem = "--set " + name + "= needs a value";
        return std::nullopt;
      }
      return ParameterSetting{static_cast<int>(i) + 1, text.substr(equals + 1)};
    }
  }
  std::string known;
  for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
  problem = "unknown parameter '" + name + "' in --set (known: " + known + ")";
  return std::nullopt;
}

bool parsePasses(const std::string& text, long& passes) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  passes = std::stol(text);
  return passes >= 1;
}

// What the program run needs from the command line.
struct RunOptions {
  bool headless = false;
  std::string keys;
  std::string keysFile;
  std::string capture;
  std::string capturePage = "visual";
  std::string trace;
  int scale = 2;
  std::string aspect = "4:3";
  bool fullscreen = false;
  int speed = 60;
  bool mute = false;
};

std::optional<std::string> readWholeFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "cannot read the key file '" + path + "': " + std::strerror(errno);
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return "cannot read the key file '" + path + "'";
  return std::nullopt;
}

int usageError(const std::string& message) {
  std::cerr << (message.rfind("torvel: ", 0) == 0 ? "" : "torvel: ") << message << "\n";
  return kUsageError;
}

// Runs the program on the chosen platform; everything is checked before anything runs.
int runInteractive(const RunOptions& options) {
  std::optional<platform::KeyScript> script;
  if (!options.keys.empty() || !options.keysFile.empty()) {
    std::string text = options.keys;
    if (!options.keysFile.empty()) {
      if (auto problem = readWholeFile(options.keysFile, text)) return usageError(*problem);
    }
    auto parsed = platform::parseKeyScript(text);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
      return usageError("bad key script: " + *problem);
    }
    script = std::get<platform::KeyScript>(std::move(parsed));
  }
  std::optional<platform::CaptureRequest> capture;
  if (!options.capture.empty()) {
#ifdef TORVEL_HAVE_PNG
    if (auto problem = platform::checkWritable(options.capture)) return usageError(*problem);
#else
    return usageError("this build writes no pictures: --capture is not available");
#endif
    capture = platform::CaptureRequest{
        options.capture, options.capturePage == "0"   ? platform::CapturedPage::page0
                         : options.capturePage == "1" ? platform::CapturedPage::page1
                                                      : platform::CapturedPage::visual};
  }

  std::unique_ptr<platform::Platform> backend;
  platform::HeadlessPlatform* front = nullptr;
  if (options.headless) {
    platform::watchInterrupts();
    auto headless = std::make_unique<platform::HeadlessPlatform>(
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
    std::string problem;
    backend = platform::sdl::createSdlPlatform(window, &problem);
    if (!backend) return usageError(problem);
    if (script || capture) {
      // A script drives the window as it drives the headless mode; a capture is written when
      // the display is given back.
      auto scripted =
          std::make_unique<platform::HeadlessPlatform>(script, capture, std::move(backend));
      front = scripted.get();
      backend = std::move(scripted);
    }
#else
    return usageError("this build has no window; use --headless");
#endif
  }

  TraceFile trace;
  if (!options.trace.empty()) {
    if (auto problem = trace.open(options.trace)) return usageError(*problem);
  }

  auto screen = std::make_unique<screen::ScreenServices>(*backend);
  const ProgramEnd end = runProgram(*screen, trace.isOpen() ? &trace : nullptr);
  int status = end.status;
  if (!end.errorLine.empty()) std::cerr << end.errorLine << "\n";

  if (front != nullptr && front->captureError()) {
    std::cerr << "torvel: " << *front->captureError() << "\n";
    if (status == 0) status = 1;
  }
  if (auto problem = trace.finish()) {
    std::cerr << "torvel: " << *problem << "\n";
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace

int runTorvel(int argc, char** argv) {
  CLI::App app{"TORVEL plots the light curve of an eclipsing binary star.", "torvel"};
  app.set_version_flag("--version", std::string("torvel ") + TORVEL_VERSION);
  app.require_subcommand(0, 1);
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
  curve->add_option("--passes", passesText, "Number of passes of 199 steps (default 1)")
      ->type_name("N");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "torvel: " << e.what() << " (see torvel --help)\n";
    return kUsageError;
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
      auto setting = parseSetting(text, problem);
      if (!setting) {
        std::cerr << "torvel: " << problem << "\n";
        return kUsageError;
      }
      options.settings.push_back(*setting);
    }
    if (!parsePasses(passesText, options.passes)) {
      std::cerr << "torvel: --passes needs a whole number from 1 up, got '" << passesText << "'\n";
      return kUsageError;
    }
    return runCurve(options, stdout, stderr);
  }

  return runInteractive(run);
}

}  // namespace torvel
