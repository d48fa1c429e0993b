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
// The address parameters the page's script has decoded, names and values in turn, each read
// whole from the script's list (a NUL in one included) rather than through main's arguments.
EM_JS(int, torvel_js_parameter_count, (), { return Module.torvelHost.parameters.length; });
EM_JS(int, torvel_js_parameter_size, (int i),
      { return lengthBytesUTF8(Module.torvelHost.parameters[i]); });
EM_JS(void, torvel_js_parameter, (int i, char* out, int size),
      { stringToUTF8(Module.torvelHost.parameters[i], out, size + 1); });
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

namespace {

std::string parameterText(int i) {
  std::string text(static_cast<std::size_t>(torvel_js_parameter_size(i)), '\0');
  std::vector<char> buffer(text.size() + 1);
  torvel_js_parameter(i, buffer.data(), static_cast<int>(text.size()));
  text.assign(buffer.data(), text.size());
  return text;
}

}  // namespace

int main() {
  using namespace torvel;
  const int count = torvel_js_parameter_count();
  std::vector<std::pair<std::string, std::string>> given;
  std::size_t bytes = 0;
  for (int i = 0; i + 1 < count && bytes <= kMaxPageParameterBytes; i += 2) {
    given.emplace_back(parameterText(i), parameterText(i + 1));
    bytes += given.back().first.size() + given.back().second.size();
  }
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
