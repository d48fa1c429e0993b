// SPDX-License-Identifier: MIT
// The command line read into plain records. Everything that needs only the arguments is
// checked here, before anything is opened: the parser's own checks, empty values, options of
// the program given to the curve command, the --set texts, the passes and the key script.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/observing.h"
#include "flow/curve.h"
#include "platform/headless/key_script.h"

namespace torvel {

// What a run of the program is asked for. The output paths and the picture folder are checked
// by app/outputs.h, the window by app/backends.h.
struct ProgramOptions {
  bool headless = false;
  std::optional<platform::KeyScript> script;  // from --keys or --keys-file, parsed
  std::string capture;                        // empty: none
  std::string capturePage = "visual";         // or "0", "1"
  std::string trace;                          // empty: none
  std::string record;                         // empty: none
  std::string pictureAspect;  // empty: each output's own default; else "4:3" or "1:1"
  // Empty: the desktop's pictures folder, else the current folder (app/picture_folder.h),
  // checked only when a key writes there.
  std::string pictureDir;
  // The window.
  int scale = 0;               // 0: the largest that fits the screen
  std::string aspect = "4:3";  // or "1:1"
  bool fullscreen = false;
  int speed = 60;
  bool mute = false;
  std::vector<ParameterSetting> settings;  // --set, in order
  bool skipTitle = false;                  // --skip-title
  bool recordFromPlot = false;             // --record-from plot
  // --keys-end: when the key script is used up, the run ends (stop) or the window's person
  // goes on (live).
  platform::ScriptEnd keysEnd = platform::ScriptEnd::stop;
};

// What the command line asks for: a run of the program, the curve export, one of the commands
// on real stars, or an end at once with the status held (after the help or the version was written,
// or a refused option told).
using Command = std::variant<ProgramOptions, CurveOptions, ModelOptions, SimulateOptions,
                             FitCommandOptions, int>;

Command readCommandLine(int argc, char** argv);

}  // namespace torvel
