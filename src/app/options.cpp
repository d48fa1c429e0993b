// SPDX-License-Identifier: MIT
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <string_view>
#include <utility>

#include "app/exit_status.h"
#include "app/settings.h"
#include "output/quoted.h"

#ifndef TORVEL_VERSION
// The fallback when the build passes no version of its own: --version then prints "torvel 0".
#define TORVEL_VERSION "0"
#endif

namespace torvel {
namespace {

// Digits only, so a sign, a blank or a decimal point is refused. The limit of seven characters
// keeps std::stol within a long (at most 9999999), so it cannot throw; it also refuses "00000001",
// while "007" is read as 7.
bool parsePasses(const std::string& text, long& passes) {
  if (text.empty() || text.size() > 7) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // `passes` is written before the range is checked: "0" leaves 0 there and gives false. Callers
  // may use it only after true.
  passes = std::stol(text);
  return passes >= 1 && passes <= kMaxPasses;
}

// What the parser leaves as text, read once it is done.
struct ProgramTexts {
  std::string keys;
  std::string keysFile;
  std::string keysEnd = "stop";
  std::string recordFrom = "title";
  std::vector<std::string> settings;
};

// The number of passes stays text so that parsePasses judges it and the refusal can quote what was
// typed. The default "1" goes through the same check.
struct CurveTexts {
  std::vector<std::string> settings;
  std::string passes = "1";
};

// The options of the program itself, which the curve command does not take. Each group below
// declares its own in the order --help lists them.
using ProgramDeclarations = std::vector<CLI::Option*>;

// Hands back the option it was given, so a declaration can be wrapped in place. The app owns the
// option; the list only points to it and must not be used after the app is gone.
CLI::Option* programOption(ProgramDeclarations& declared, CLI::Option* option) {
  declared.push_back(option);
  return option;
}

// The headless mode and its key script; gives --keys, which may be empty (an empty script
// ends the run at the title).
CLI::Option* declareScriptOptions(CLI::App& app, ProgramOptions& run, ProgramTexts& texts,
                                  ProgramDeclarations& declared) {
  programOption(declared,
                app.add_flag("--headless", run.headless,
                             "Run without a window (keys from --keys, pictures by --capture)"));
  // Kept for the caller: emptyValueTold compares against this very pointer to let --keys alone
  // have an empty value.
  auto* keys = programOption(
      declared,
      app.add_option("--keys", texts.keys, "Keys to type, e.g. \"{enter}5.2{enter}{wait 100}\"")
          ->type_name("SCRIPT"));
  programOption(declared,
                app.add_option("--keys-file", texts.keysFile, "Read the key script from a file")
                    ->type_name("FILE"));
  // The empty description keeps the check's own list of values out of the help, where the type
  // name already shows them. The same is done for the other checked options below.
  programOption(declared, app.add_option("--keys-end", texts.keysEnd,
                                         "When the key script is used up: stop the run (the "
                                         "default), or live, where the window's keys go on")
                              ->check(CLI::IsMember({"stop", "live"}).description(""))
                              ->type_name("stop|live"));
  programOption(declared, app.add_flag("--skip-title", run.skipTitle,
                                       "Start on the plot: the title's Enter is pressed for you"));
  return keys;
}

void declareOutputOptions(CLI::App& app, ProgramOptions& run, ProgramTexts& texts,
                          ProgramDeclarations& declared) {
  programOption(declared, app.add_option("--capture", run.capture,
                                         "At the end, write the shown page (or --capture-page) "
                                         "as a PNG picture")
                              ->type_name("FILE.png"));
  // The default, "visual", is not among the values accepted here: it is reached only by leaving
  // the option out.
  programOption(declared, app.add_option("--capture-page", run.capturePage,
                                         "The page --capture writes: 0 or 1")
                              ->check(CLI::IsMember({"0", "1"}).description(""))
                              ->type_name("0|1"));
  programOption(declared,
                app.add_option("--trace", run.trace, "Write one CSV row per step of the main cycle")
                    ->type_name("FILE.csv"));
  programOption(declared, app.add_option("--record", run.record,
                                         "Record every page shown as an animated GIF, one frame "
                                         "per step")
                              ->type_name("FILE.gif"));
  // Read as text and turned into run.recordFromPlot by programCommand, once the check has left
  // only the two words.
  programOption(declared, app.add_option("--record-from", texts.recordFrom,
                                         "Where --record starts: the title (the default), or "
                                         "plot, the first step of the plot")
                              ->check(CLI::IsMember({"title", "plot"}).description(""))
                              ->type_name("title|plot"));
  programOption(declared,
                app.add_option("--picture-aspect", run.pictureAspect,
                               "Pictures at 1:1 (640 x 350, the default of --capture and --record) "
                               "or 4:3 (1280 x 960, the default of the window's picture keys)")
                    ->check(CLI::IsMember({"4:3", "1:1"}).description(""))
                    ->type_name("4:3|1:1"));
  programOption(declared, app.add_option("--picture-dir", run.pictureDir,
                                         "Folder for the window's screenshots and recordings "
                                         "(default: the desktop's pictures folder, else here)")
                              ->type_name("DIR"));
}

void declareWindowOptions(CLI::App& app, ProgramOptions& run, ProgramDeclarations& declared) {
  // 0 stands for the largest size that fits and lies outside the range, so it cannot be typed; it
  // stays in place when the option is not given.
  programOption(declared, app.add_option("--scale", run.scale,
                                         "Starting window size: the page this many times over "
                                         "(default: the largest that fits the screen)")
                              ->check(CLI::Range(1, 16).description(""))
                              ->type_name("N"));
  programOption(declared, app.add_option("--aspect", run.aspect,
                                         "Show the pages at 4:3 (default) or with square pixels")
                              ->check(CLI::IsMember({"4:3", "1:1"}).description(""))
                              ->type_name("4:3|1:1"));
  programOption(declared, app.add_flag("--fullscreen", run.fullscreen,
                                       "Start in full screen (Alt+Enter toggles)"));
  // Unlike --scale, 0 is a value to type here. The upper bound is the one page_options.cpp has for
  // speed=.
  programOption(declared, app.add_option("--speed", run.speed,
                                         "Steps of the main cycle per second, 0 for unpaced")
                              ->check(CLI::Range(0, 100000).description(""))
                              ->type_name("N"));
  programOption(declared, app.add_flag("--mute", run.mute, "No beep"));
}

void declareSettingOption(CLI::App& app, ProgramTexts& texts, ProgramDeclarations& declared) {
  // The target is a vector, so the option can be repeated and the texts keep the order in which
  // they were typed. Nothing is parsed here; readSettings does that once the parser is done.
  programOption(declared,
                app.add_option("--set", texts.settings,
                               "Start with a parameter set, NAME=VALUE, as if typed after the "
                               "title screen; the names of 'torvel curve --set' (repeatable, "
                               "in order)")
                    ->type_name("NAME=VALUE"));
}

// The parser keeps references to the fields of `texts` and fills them while parsing, so the record
// must live until then. This --set is separate from the program's: "torvel curve --set ..." fills
// CurveTexts, while a --set before the command's name belongs to the program and is refused by
// programOptionGiven.
CLI::App* declareCurveCommand(CLI::App& app, CurveTexts& texts) {
  CLI::App* curve = app.add_subcommand(
      "curve", "Write the light curve of a parameter set to standard output as CSV.");
  curve->footer(
      "Each row is one step of the main cycle, as the program computes it; the columns are "
      "named in the first row. A value the model cannot compute ends the export with the "
      "program's error line and the error number as the status.");
  curve
      ->add_option("--set", texts.settings,
                   "Set a parameter before computing, NAME=VALUE; NAME is one of inclination, "
                   "periapsis, eccentricity, mass-ratio, radius1, radius2, luminosity1 "
                   "(repeatable, applied in order)")
      ->type_name("NAME=VALUE");
  // No check is attached: curveCommand reads the text with parsePasses and tells the range itself.
  curve
      ->add_option(
          "--passes", texts.passes,
          "Number of passes of 199 steps, 1 to " + std::to_string(kMaxPasses) + " (default 1)")
      ->type_name("N");
  return curve;
}

// "--trace=" gives no value; the parser would take the next argument as the file name. An
// empty key script is a script, so --keys= is one.
bool emptyArgumentTold(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After a bare "--" nothing is an option any more, so a later "--trace=" is not looked at.
    if (arg == "--") break;
    // Only an argument whose first '=' is its last character counts. "--trace=" has 8 characters
    // and its first '=' at index 7, so it is told; "--set=radius1=" has an earlier '=' and is left
    // to the reading of the settings. The test for "--" comes first because size() - 1 would wrap
    // around on an empty argument.
    if (arg.starts_with("--") && arg.find('=') == arg.size() - 1 && arg != "--keys=") {
      // Drops the '=' so that the message names the option alone: "--trace=" is told as "--trace".
      tell(platform::printable(arg.substr(0, arg.size() - 1), 40) +
           " needs a value, got an empty one");
      return true;
    }
  }
  return false;
}

// The parser's verdict: a status to end with (help, version, a parse error told), or none.
std::optional<int> parse(CLI::App& app, int argc, char** argv) {
  // Help and version requests arrive as exceptions too, and their types derive from
  // CLI::ParseError. Their handlers must stay ahead of that one, or asking for help would be told
  // as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // exit() writes the help text and gives the status for it, which is 0 as this is no failure.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The message may quote what was typed: shown cut short and with control characters
    // escaped.
    tell(platform::printable(e.what(), 200) + " (see torvel --help)");
    // Every parse error ends with this one status, not with the parser's separate code for each
    // kind.
    return kUsageError;
  }
  return std::nullopt;
}

// An option given an empty value ("--trace=") is a mistake, never "no file".
bool emptyValueTold(std::initializer_list<const CLI::App*> commands, const CLI::Option* keys) {
  // Catches the empty value that emptyArgumentTold cannot see, the one typed as an argument of its
  // own: --trace "". It reads the parser's results, so it makes sense only after a successful
  // parse.
  for (const CLI::App* command : commands) {
    for (const CLI::Option* option : command->get_options()) {
      // Skips options not given, flags (they expect no value, so their minimum is 0) and the
      // program's --keys, whose script may be empty.
      if (option->count() == 0 || option->get_expected_min() == 0 || option == keys) continue;
      for (const std::string& value : option->results()) {
        if (value.empty()) {
          tell(option->get_name() + " needs a value, got an empty one");
          return true;
        }
      }
    }
  }
  return false;
}

// Reads every --set text into `settings`, in order; the first that names no parameter or has
// no value is a problem.
std::optional<std::string> readSettings(const std::vector<std::string>& texts,
                                        std::vector<ParameterSetting>& settings) {
  // All or nothing: on a problem `settings` is left as it was, and the list is moved in only when
  // every text could be read.
  auto read = parseSettings(texts, "--set");
  if (auto* problem = std::get_if<std::string>(&read)) return *problem;
  settings = std::get<std::vector<ParameterSetting>>(std::move(read));
  return std::nullopt;
}

// An option of the program given to one of the commands is a mistake; names the first.
std::optional<std::string> programOptionGiven(const ProgramDeclarations& programOptions,
                                              const std::string& command) {
  // Goes by the order of declaration, not the order typed: with both --mute and --capture before
  // the command, --capture is named, as declareOutputOptions runs before declareWindowOptions.
  for (const CLI::Option* option : programOptions) {
    if (option->count() > 0) {
      return option->get_name() + " is an option of the program, not of 'torvel " + command + "'";
    }
  }
  return std::nullopt;
}

// Turns the texts into CurveOptions. The checks run in turn and the first problem ends the
// command, so one message is told even when several things are wrong.
Command curveCommand(const ProgramDeclarations& programOptions, const CurveTexts& texts) {
  if (auto problem = programOptionGiven(programOptions, "curve")) return usageError(*problem);
  CurveOptions options;
  if (auto problem = readSettings(texts.settings, options.settings)) return usageError(*problem);
  // "0", "+3" and "1.5" all end here, the first by its range and the others by their characters.
  if (!parsePasses(texts.passes, options.passes)) {
    return usageError("--passes takes a whole number from 1 to " + std::to_string(kMaxPasses) +
                      ", got " + platform::quoted(texts.passes));
  }
  return options;
}

// The key script of --keys or --keys-file, when one is given; a problem when it is too long,
// cannot be read or does not parse.
std::optional<std::string> readKeyScript(const ProgramTexts& texts,
                                         std::optional<platform::KeyScript>& script) {
  if (texts.keys.empty() && texts.keysFile.empty()) return std::nullopt;
  std::string text = texts.keys;
  if (auto problem = platform::checkKeyScriptSize(text.size())) {
    return "--keys is too long: " + *problem;
  }
  // readCommandLine has already refused --keys together with --keys-file, so no typed script is
  // lost when the file's text goes into `text`.
  if (!texts.keysFile.empty()) {
    if (auto problem = platform::readKeyScriptFile(texts.keysFile, text)) return problem;
  }
  auto parsed = platform::parseKeyScript(text);
  if (auto* problem = std::get_if<std::string>(&parsed)) return "bad key script: " + *problem;
  script = std::get<platform::KeyScript>(std::move(parsed));
  return std::nullopt;
}

// One of the commands on real stars: its options read by `read`, or the problem told.
template <class Options>
Command observingCommand(const ProgramDeclarations& programOptions, const std::string& name,
                         std::variant<Options, std::string> (*read)(const ObservingTexts&),
                         const ObservingTexts& texts) {
  // Checked before the command's own options, so a misplaced option of the program is told first.
  if (auto problem = programOptionGiven(programOptions, name)) return usageError(*problem);
  // Options is deduced from the function passed as `read`, so the calls in readCommandLine need
  // not name it.
  auto options = read(texts);
  if (auto* problem = std::get_if<std::string>(&options)) return usageError(*problem);
  return std::get<Options>(std::move(options));
}

// Completes the record the parser has partly filled: flags, paths and numbers are already in
// `run`, and what was left as text is read here.
Command programCommand(ProgramOptions run, const ProgramTexts& texts) {
  // Every setting is checked before any window opens.
  if (auto problem = readSettings(texts.settings, run.settings)) return usageError(*problem);
  // Must come before the check on --headless, which looks at run.script to see whether there are
  // keys.
  if (auto problem = readKeyScript(texts, run.script)) return usageError(*problem);
  // Without a window, keys, a title to skip or a file to write there is nothing to do.
  if (run.headless && !run.script && !run.skipTitle && run.capture.empty() && run.trace.empty() &&
      run.record.empty()) {
    // Settings alone are not enough: "--headless --set eccentricity=0.3" is refused, and so is
    // --capture-page without --capture.
    return usageError(
        "--headless has nothing to run: give --keys, --keys-file or --skip-title, or an output "
        "(--capture, --trace, --record)");
  }
  // The parser lets only stop and live through, so anything else here is stop, which
  // ProgramOptions holds already.
  if (texts.keysEnd == "live") {
    if (run.headless)
      return usageError("--keys-end live hands the keys to the window; not with --headless");
    run.keysEnd = platform::ScriptEnd::live;
  }
  // The parser has limited the text to title and plot, so false means the title.
  run.recordFromPlot = texts.recordFrom == "plot";
  return run;
}

// The end of the main help: the parameters' names and units, the keys, and the commands.
constexpr const char* kProgramFooter =
    "Parameters, for --set NAME=VALUE (and the commands' --set): inclination (degrees; 90 is "
    "edge-on), periapsis (degrees), eccentricity, mass-ratio (M2/M1), radius1 and radius2 "
    "(fractions of the semimajor axis), luminosity1 (star 1's share of the surface "
    "brightness).\n\n"
    "Keys in the window: 1 to 7 change that parameter (type the value, then Enter; Backspace "
    "and Esc erase), x ends, any other key starts the curve again; Pause holds the program, "
    "Alt+Enter switches full screen, Ctrl+F5 saves the page as a picture, Ctrl+F6 starts or "
    "stops a recording.\n\n"
    "The commands curve, model, simulate and fit have options of their own: see torvel "
    "COMMAND --help.";

}  // namespace

// Works in fixed stages: declare every option, look at the raw arguments, parse, check what was
// parsed, then turn the texts of the chosen command into its record. A problem at any stage ends
// with a status in the Command and the later stages do not run.
Command readCommandLine(int argc, char** argv) {
  CLI::App app{"TORVEL plots the light curve of an eclipsing binary star.", "torvel"};
  app.set_version_flag("--version", std::string("torvel ") + TORVEL_VERSION);
  // No command or one: without a command the program itself runs, and two together are a parse
  // error.
  app.require_subcommand(0, 1);
  app.footer(kProgramFooter);
  // The options bind to these records by reference, so they must not be moved or copied elsewhere
  // before parse has filled them.
  ProgramOptions run;
  ProgramTexts programTexts;
  ProgramDeclarations programOptions;
  const CLI::Option* keys = declareScriptOptions(app, run, programTexts, programOptions);
  declareOutputOptions(app, run, programTexts, programOptions);
  declareWindowOptions(app, run, programOptions);
  declareSettingOption(app, programTexts, programOptions);
  CurveTexts curveTexts;
  const CLI::App* curve = declareCurveCommand(app, curveTexts);
  // One record serves model, simulate and fit, as at most one of them can be parsed in a run.
  ObservingTexts observingTexts;
  const CLI::App* model = declareModelCommand(app, observingTexts);
  const CLI::App* simulate = declareSimulateCommand(app, observingTexts);
  const CLI::App* fit = declareFitCommand(app, observingTexts);

  // Has to see the raw arguments before the parser does: in "--trace= curve" the word curve could
  // be taken as the file name, and afterwards nothing would show that the value was empty.
  if (emptyArgumentTold(argc, argv)) return kUsageError;
  if (auto status = parse(app, argc, argv)) return *status;
  if (emptyValueTold({&app, curve, model, simulate, fit}, keys)) return kUsageError;
  // Counts the options rather than testing their texts, so an empty script, --keys "", beside
  // --keys-file is refused too.
  if (app.count("--keys") > 0 && app.count("--keys-file") > 0) {
    return usageError("--keys and --keys-file both give a key script: give one of them");
  }
  // At most one command is parsed, so the order of these tests does not matter.
  if (curve->parsed()) return curveCommand(programOptions, curveTexts);
  if (model->parsed())
    return observingCommand(programOptions, "model", modelOptions, observingTexts);
  if (simulate->parsed()) {
    return observingCommand(programOptions, "simulate", simulateOptions, observingTexts);
  }
  if (fit->parsed()) return observingCommand(programOptions, "fit", fitOptions, observingTexts);
  // No command was given. The parser is done with `run`, so it can be moved from now.
  return programCommand(std::move(run), programTexts);
}

}  // namespace torvel
