// SPDX-License-Identifier: MIT
// The font compiler: turns the text-art font (src/screen/font.txt) into a C++ table of the 256
// glyphs at build time.
//
// The font is drawn as text so that glyphs can be read and corrected in any editor. Every
// mistake in the art (a short block, a wide row, a stray character, a missing or repeated
// code) stops the build with the file and line, so a broken font never reaches the program.
// The generator only checks the form of the glyphs, not their looks.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCodes = 256;
constexpr int kWidth = 8;
constexpr int kHeight = 14;

struct Block {
  int line = 0;  // line of the "code" header, 0 while the code has no block
  std::array<std::uint8_t, kHeight> rows{};
};

class FontError {
 public:
  FontError(std::string where, std::string message)
      : where_(std::move(where)), message_(std::move(message)) {}
  const std::string& where() const { return where_; }
  const std::string& message() const { return message_; }

 private:
  std::string where_;
  std::string message_;
};

std::string at(const std::string& path, int line) {
  return path + ":" + std::to_string(line);
}

bool isCommentOrBlank(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  return first == std::string::npos || text[first] == ';';
}

// The code of a "code N ..." header line, or nothing when the line is no header.
std::optional<long> headerCode(const std::string& text, const std::string& where) {
  std::istringstream in(text);
  std::string keyword;
  if (!(in >> keyword) || keyword != "code") return std::nullopt;
  std::string number;
  if (!(in >> number)) throw FontError(where, "\"code\" needs a character code");
  std::size_t used = 0;
  long code = -1;
  try {
    code = std::stol(number, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != number.size()) throw FontError(where, "\"" + number + "\" is not a character code");
  if (code < 0 || code >= kCodes) throw FontError(where, "code " + number + " is outside 0..255");
  return code;
}

std::uint8_t parseRow(std::string text, const std::string& where) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (static_cast<int>(text.size()) != kWidth)
    throw FontError(where, "glyph row \"" + text + "\" has " + std::to_string(text.size()) +
                               " characters, needs " + std::to_string(kWidth));
  std::uint8_t bits = 0;
  for (int column = 0; column < kWidth; ++column) {
    const char pixel = text[column];
    if (pixel != '#' && pixel != '.')
      throw FontError(where, std::string("glyph row has '") + pixel +
                                 "'; only '#' (set) and '.' (clear) are allowed");
    if (pixel == '#') bits |= static_cast<std::uint8_t>(0x80u >> column);
  }
  return bits;
}

std::string shortBlock(int code, int rowsRead, int headerLine) {
  return "block of code " + std::to_string(code) + " (from line " + std::to_string(headerLine) +
         ") has " + std::to_string(rowsRead) + " rows, needs " + std::to_string(kHeight);
}

std::array<Block, kCodes> readFont(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw FontError(path, "cannot open the font");
  std::array<Block, kCodes> blocks{};
  std::string text;
  int line = 0;
  int code = -1;  // the block being read, -1 before the first
  int rowsRead = 0;
  while (std::getline(in, text)) {
    ++line;
    const std::string where = at(path, line);
    if (code >= 0 && rowsRead < kHeight) {
      // Inside a block every line is a row; a blank, comment or header means rows are missing.
      if (isCommentOrBlank(text) || headerCode(text, where))
        throw FontError(where, shortBlock(code, rowsRead, blocks[code].line));
      blocks[code].rows[rowsRead++] = parseRow(text, where);
      continue;
    }
    if (isCommentOrBlank(text)) continue;
    const auto next = headerCode(text, where);
    if (!next) {
      if (code >= 0)
        throw FontError(where, "block of code " + std::to_string(code) + " (from line " +
                                   std::to_string(blocks[code].line) + ") has more than " +
                                   std::to_string(kHeight) + " rows");
      throw FontError(where, "expected a \"code N\" line");
    }
    code = static_cast<int>(*next);
    if (blocks[code].line != 0)
      throw FontError(where, "code " + std::to_string(code) + " is drawn twice (first at line " +
                                 std::to_string(blocks[code].line) + ")");
    blocks[code].line = line;
    rowsRead = 0;
  }
  if (code >= 0 && rowsRead < kHeight)
    throw FontError(at(path, line), shortBlock(code, rowsRead, blocks[code].line));
  for (int missing = 0; missing < kCodes; ++missing)
    if (blocks[missing].line == 0)
      throw FontError(at(path, line), "code " + std::to_string(missing) + " has no glyph");
  return blocks;
}

std::string tableSource(const std::array<Block, kCodes>& blocks, const std::string& path) {
  std::ostringstream out;
  out << "// Generated by torvel_fontgen from " << std::filesystem::path(path).filename().string()
      << "; edit the text art, not this file.\n"
      << "#include \"screen/font.h\"\n\n"
      << "namespace torvel::screen::detail {\n\n"
      << "const std::array<Glyph, 256> kFontGlyphs = {{\n";
  for (int code = 0; code < kCodes; ++code) {
    out << "    {{";
    for (int row = 0; row < kHeight; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", blocks[code].rows[row]);
      out << (row ? ", " : "") << hex;
    }
    out << "}},  // " << code << "\n";
  }
  out << "}};\n\n}  // namespace torvel::screen::detail\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: torvel_fontgen FONT.txt OUTPUT.cpp\n";
    return 2;
  }
  const std::string fontPath = argv[1];
  const std::string outputPath = argv[2];
  try {
    const auto source = tableSource(readFont(fontPath), fontPath);
    // The build directory's generated/ folder does not exist before the first build.
    const auto folder = std::filesystem::path(outputPath).parent_path();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    if (!(out << source) || !out.flush())
      throw FontError(outputPath, "cannot write the font table");
  } catch (const FontError& error) {
    // A half-written table must not survive, or the next build would compile it.
    std::remove(outputPath.c_str());
    std::cerr << error.where() << ": error: " << error.message() << "\n";
    return 1;
  }
  return 0;
}
