// SPDX-License-Identifier: MIT
// Rules over the program's sources as a whole. The statement numbers of the error line: each
// source file that names the statement it runs takes the numbers from its one table (an
// `enum Statement`), and no number is used twice across the program, so an error line always
// points at one place. And the layers: each folder includes only the folders below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Entry {
  std::string file;
  std::string name;
};

// The sources of the program, with their text.
std::map<std::string, std::string> programSources() {
  std::map<std::string, std::string> sources;
  const fs::path root = fs::path(TORVEL_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    sources[fs::relative(entry.path(), root).string()] = readFile(entry.path());
  }
  return sources;
}

TEST(StatementNumbers, EachFileTakesItsNumbersFromOneTableAndNoNumberIsUsedTwice) {
  const auto sources = programSources();
  ASSERT_GT(sources.size(), 20u) << "the sources were not found under " << TORVEL_SOURCE_DIR;
  const std::regex table(R"(enum Statement : int \{([^}]*)\};)");
  const std::regex entry(R"((k\w+) = (\d+))");
  const std::regex literalAt(R"((^|[^.\w>])at\(\s*\d)");
  const std::regex callsAt(R"((^|[^.\w>])at\(\s*k)");
  std::map<int, Entry> seen;
  int tables = 0;
  for (const auto& [file, text] : sources) {
    if (file.rfind("numeric/", 0) == 0) continue;  // where at() itself lives
    EXPECT_FALSE(std::regex_search(text, literalAt))
        << file << " names a statement by a number instead of from its table";
    const auto begin = std::sregex_iterator(text.begin(), text.end(), table);
    const auto count = std::distance(begin, std::sregex_iterator());
    EXPECT_LE(count, 1) << file << " has more than one statement table";
    if (count == 0) {
      EXPECT_FALSE(std::regex_search(text, callsAt))
          << file << " names statements but has no table";
      continue;
    }
    ++tables;
    const std::string body = (*begin)[1].str();
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
         it != std::sregex_iterator(); ++it) {
      const int number = std::stoi((*it)[2].str());
      const Entry here{file, (*it)[1].str()};
      const auto [where, fresh] = seen.emplace(number, here);
      EXPECT_TRUE(fresh) << "statement " << number << " is " << here.file << " " << here.name
                         << " and also " << where->second.file << " " << where->second.name;
    }
  }
  // The model, the display and the program flow all report where they fail.
  EXPECT_GE(tables, 8);
  EXPECT_GE(seen.size(), 80u);
}

// The include graph: every folder includes only the folders below it. A file follows the rules
// of the longest folder that names it: the platform interface uses nothing of the program's
// files, while the headless backend writes its capture through them.
TEST(Layers, EachFolderIncludesOnlyTheFoldersItMayUse) {
  struct Rule {
    std::string folder;  // prefix of the file's path under src/
    const char* mayUse;  // the folders its includes may name, separated by spaces
    bool headersOnly = false;
  };
  const Rule rules[] = {
      {"numeric/", "numeric"},
      {"model/", "model numeric"},
      // The computations on real stars use the model and the arithmetic, nothing of the screens.
      {"observe/", "observe model numeric text"},
      // The quoting of text in messages needs nothing.
      {"text/", "text"},
      {"platform/", "platform"},
      {"platform/headless/", "platform output"},
      {"output/", "output platform text"},
      {"screen/", "screen platform numeric"},
      {"display/", "display screen model numeric platform"},
      // A flow header includes no display header; the flow's sources draw through the display.
      {"flow/", "flow screen model numeric platform output", true},
      {"flow/", "flow display screen model numeric platform output"},
      // The Python module beside app: the curve and the settings' rules, the observing library.
      {"python/", "python app flow observe numeric"},
  };
  // Of app, the Python module includes only the settings, which it shares with the command
  // line: the rest of app is the command line's.
  const std::pair<const char*, const char*> onlyOfApp[] = {{"python/", "app/settings.h"}};
  const std::regex appInclude(R"re(#include "(app/[\w/.]+)")re");
  // Headers of an allowed folder that a folder still does not include: the flow takes the
  // values of typed lines as numbers (read by the keyboard, or for --set and set= by app).
  const std::pair<const char*, const char*> notIncluded[] = {
      {"flow/", "#include \"screen/number_reader.h\""},
  };
  const std::regex include(R"re(#include "(\w+)/)re");
  for (const auto& [file, text] : programSources()) {
    for (const auto& [folder, line] : notIncluded) {
      EXPECT_FALSE(file.rfind(folder, 0) == 0 && text.find(line) != std::string::npos)
          << file << " has " << line;
    }
    for (const auto& [folder, allowed] : onlyOfApp) {
      if (file.rfind(folder, 0) != 0) continue;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), appInclude);
           it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1].str(), allowed) << file << " includes " << (*it)[1].str();
      }
    }
    const bool header = file.size() > 2 && file.substr(file.size() - 2) == ".h";
    std::size_t longest = 0;
    for (const Rule& rule : rules) {
      if (file.rfind(rule.folder, 0) == 0) longest = std::max(longest, rule.folder.size());
    }
    for (const Rule& rule : rules) {
      if (rule.folder.size() != longest || file.rfind(rule.folder, 0) != 0 ||
          (rule.headersOnly && !header)) {
        continue;
      }
      const std::string allowed = std::string(" ") + rule.mayUse + " ";
      for (auto it = std::sregex_iterator(text.begin(), text.end(), include);
           it != std::sregex_iterator(); ++it) {
        const std::string used = (*it)[1].str();
        EXPECT_NE(allowed.find(" " + used + " "), std::string::npos)
            << file << " includes a header of " << used << "/";
      }
    }
  }
}

}  // namespace
