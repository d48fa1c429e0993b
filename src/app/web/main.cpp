// SPDX-License-Identifier: MIT
// TORVEL's entry point in the web page. The page's script passes the address parameters as
// name/value pairs; the program runs on the canvas until it ends, and the page is told how.
#include <emscripten.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/page_options.h"
#include "flow/program.h"
#include "platform/headless/scripted_platform.h"
#include "platform/web/web_platform.h"
#include "screen/error_line.h"
#include "screen/screen_services.h"

EM_JS(void, torvel_js_configure, (int square, int mute),
      { Module.torvelHost.configure(square != 0, mute != 0); });
EM_JS(void, torvel_js_problems, (const char* text),
      { Module.torvelHost.problems(UTF8ToString(text)); });
// How the program ended: its exit status, the error line of an error stop and the plain
// sentence for its number (else both empty), and what ended it: "closed" (the closing screen),
// "break" (Ctrl+Break), "error" or "script" (the key script was used up).
EM_JS(void, torvel_js_ended,
      (int status, const char* errorLine, const char* explanation, const char* how), {
        Module.torvelHost.ended(status, UTF8ToString(errorLine), UTF8ToString(explanation),
                                UTF8ToString(how));
      });

int main(int argc, char** argv) {
  using namespace torvel;
  std::vector<std::pair<std::string, std::string>> given;
  for (int i = 1; i + 1 < argc; i += 2) given.emplace_back(argv[i], argv[i + 1]);
  const PageParameters parameters = parsePageParameters(given);
  if (!parameters.problems.empty()) {
    std::string text;
    for (const std::string& problem : parameters.problems) text += problem + "\n";
    torvel_js_problems(text.c_str());
    return 2;
  }
  const PageOptions& options = parameters.options;
  torvel_js_configure(options.square ? 1 : 0, options.mute ? 1 : 0);

  auto page = std::make_unique<platform::web::WebPlatform>(options.speed);
  const platform::web::WebPlatform& web = *page;
  std::unique_ptr<platform::Platform> backend = std::move(page);
  platform::ScriptedPlatform* scripted = nullptr;
  if (options.script) {
    // A script types for the user, as --keys does in front of the window; the page still
    // paces and shows the run.
    auto front = std::make_unique<platform::ScriptedPlatform>(options.script, std::nullopt,
                                                              std::move(backend));
    scripted = front.get();
    backend = std::move(front);
  }
  auto screen = std::make_unique<screen::ScreenServices>(*backend);
  const ProgramEnd end = runProgram(*screen, nullptr, options.settings);
  const bool errorStop = !end.errorLine.empty();
  const char* how = errorStop                                  ? "error"
                    : scripted != nullptr && scripted->ended() ? "script"
                    : web.breakPressed()                       ? "break"
                                                               : "closed";
  // After an error stop the exit status is the error number.
  const std::string explanation(
      errorStop ? screen::errorExplanation(static_cast<ErrorCode>(end.status)) : "");
  torvel_js_ended(end.status, end.errorLine.c_str(), explanation.c_str(), how);
  return end.status;
}
