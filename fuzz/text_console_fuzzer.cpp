// SPDX-License-Identifier: MIT
// Any bytes through the text console: printed as texts, put as single characters, with line
// ends, tabs to columns and cursor placements in between, from any starting cursor.
//
// A small model of the console runs alongside and says where the cursor must stand, whether
// a scroll is owed, how many beeps sounded and what each character cell must show: the
// page's own colour where nothing was drawn, a blank, or a glyph (glyph pixels 15, the rest
// 0). The cursor never leaves rows 1..25 and columns 1..80, a placement off the screen is
// refused with invalidArgument without moving it, and the page not drawn on keeps its pixels.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "platform/headless/scripted_platform.h"
#include "screen/font.h"
#include "screen/screen_services.h"

namespace {

using torvel::fuzz::check;
using torvel::screen::kGlyphHeight;
using torvel::screen::kGlyphWidth;

constexpr int kRows = 25, kColumns = 80, kWindowRows = 24;
constexpr int kUntouched = -1, kBlank = -2;  // cell contents besides a glyph code
constexpr std::uint8_t kActiveColour = 5, kOtherColour = 7;

// What the console must do, written from the rules of its control codes, wrapping and
// scrolling.
struct Model {
  int row = 1, column = 1;
  bool owed = false;
  int beeps = 0;
  std::array<std::array<int, kColumns>, kRows> cells{};

  Model() {
    for (auto& r : cells) r.fill(kUntouched);
  }
  int effectiveColumn() const { return owed ? 1 : column; }
  void scroll() {
    for (int r = 0; r + 1 < kWindowRows; ++r) cells[r] = cells[r + 1];
    cells[kWindowRows - 1].fill(kBlank);
  }
  void lineFeed() {
    column = 1;
    if (row < kWindowRows) {
      ++row;
    } else {
      row = kWindowRows;
      scroll();
    }
  }
  // One character of an output request; `last` when it ends the request.
  void output(std::uint8_t code, bool last) {
    if (owed) {
      scroll();
      owed = false;
      row = kWindowRows;
      column = 1;
    }
    switch (code) {
      case 7:
        ++beeps;
        return;
      case 9: {
        const int spaces = 8 - (column - 1) % 8;
        for (int i = 1; i <= spaces; ++i) output(' ', last && i == spaces);
        return;
      }
      case 10:
      case 13:
        lineFeed();
        return;
      case 11:
        row = column = 1;
        return;
      case 12:
        for (auto& r : cells) r.fill(kBlank);
        row = column = 1;
        return;
      case 28:
        if (column < kColumns) {
          ++column;
        } else if (row < kWindowRows) {
          column = 1;
          ++row;
        }
        return;
      case 29:
        if (column > 1) {
          --column;
        } else if (row > 1) {
          column = kColumns;
          --row;
        }
        return;
      case 30:
        if (row > 1) --row;
        return;
      case 31:
        if (row < kWindowRows) ++row;
        return;
      default:
        break;
    }
    cells[row - 1][column - 1] = code;
    if (++column <= kColumns) return;
    column = 1;
    if (row < kWindowRows) {
      ++row;
      return;
    }
    row = kWindowRows;
    if (last) {
      owed = true;
    } else {
      scroll();
    }
  }
  void printText(std::string_view text) {
    const int n = static_cast<int>(text.size());
    if (n >= 1 && n <= kColumns && effectiveColumn() + n - 1 > kColumns) newLine();
    for (std::size_t i = 0; i < text.size(); ++i) {
      output(static_cast<std::uint8_t>(text[i]), i + 1 == text.size());
    }
  }
  void newLine() { output(13, true); }
  void tabToColumn(int n) {
    const int target = n >= 1 && n <= 256 ? (n - 1) % kColumns + 1 : 1;
    if (target <= effectiveColumn()) newLine();
    const int spaces = target - effectiveColumn();
    for (int i = 1; i <= spaces; ++i) output(' ', i == spaces);
  }
  void setCursor(int r, int c) {
    row = r;
    column = c;
    owed = false;
  }
};

struct Rig {
  explicit Rig(bool painted, int page) : platform(torvel::platform::KeyScript{}), screen(platform) {
    screen.surface.selectScreen(9);
    if (painted) {
      screen.surface.selectScreen(9, 0, 1 - page, page);
      screen.surface.fillBox(0, 0, 639, 349, kOtherColour);
    }
    screen.surface.selectScreen(9, 0, page, 1 - page);
    if (painted) screen.surface.fillBox(0, 0, 639, 349, kActiveColour);
  }
  torvel::platform::ScriptedPlatform platform;
  torvel::screen::ScreenServices screen;
};

void compareCursor(const Model& model, const torvel::screen::TextConsole& console, const Rig& rig,
                   const char* after) {
  const std::string where = std::string(" after ") + after;
  check(console.cursorRow() >= 1 && console.cursorRow() <= kRows && console.cursorColumn() >= 1 &&
            console.cursorColumn() <= kColumns,
        [&] { return "the cursor left the screen" + where; });
  check(console.cursorRow() == model.row && console.cursorColumn() == model.column, [&] {
    return "the cursor stands at " + std::to_string(console.cursorRow()) + "," +
           std::to_string(console.cursorColumn()) + " instead of " + std::to_string(model.row) +
           "," + std::to_string(model.column) + where;
  });
  check(console.scrollOwed() == model.owed, [&] { return "the owed scroll differs" + where; });
  check(
      !console.scrollOwed() || (console.cursorRow() == kWindowRows && console.cursorColumn() == 1),
      [&] { return "a scroll is owed away from row 24, column 1" + where; });
  check(rig.platform.beeps() == model.beeps, [&] { return "the beeps differ" + where; });
}

// The eight pixels of each bit row of a glyph: 15 where a bit is set, 0 elsewhere.
const auto kBitPixels = [] {
  std::array<std::array<std::uint8_t, kGlyphWidth>, 256> table{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      table[bits][x] = (bits >> (kGlyphWidth - 1 - x)) & 1u ? 15 : 0;
    }
  }
  return table;
}();

// The first pixel of a page line that differs from what belongs there, or -1.
int firstDifference(torvel::platform::Page::ConstRow actual,
                    const std::array<std::uint8_t, torvel::platform::kPageWidth>& expected) {
  if (std::equal(actual.begin(), actual.end(), expected.begin())) return -1;
  return static_cast<int>(std::mismatch(actual.begin(), actual.end(), expected.begin()).first -
                          actual.begin());
}

void comparePages(const Model& model, const Rig& rig, bool painted, int page) {
  const torvel::platform::Page& drawn = rig.screen.surface.page(page);
  std::array<std::uint8_t, torvel::platform::kPageWidth> expected{};
  for (int r = 0; r < kRows; ++r) {
    for (int line = 0; line < kGlyphHeight; ++line) {
      for (int c = 0; c < kColumns; ++c) {
        const int cell = model.cells[r][c];
        std::uint8_t* pixels = &expected[static_cast<std::size_t>(c * kGlyphWidth)];
        if (cell == kUntouched) {
          std::fill_n(pixels, kGlyphWidth, painted ? kActiveColour : 0);
        } else {
          const unsigned bits =
              cell >= 0 ? torvel::screen::glyph(static_cast<std::uint8_t>(cell))[line] : 0u;
          std::copy_n(kBitPixels[bits].begin(), kGlyphWidth, pixels);
        }
      }
      const int x = firstDifference(drawn.row(r * kGlyphHeight + line), expected);
      check(x < 0, [&] {
        return "the cell at row " + std::to_string(r + 1) + ", column " +
               std::to_string(x / kGlyphWidth + 1) + " has colour " +
               std::to_string(drawn.at(x, r * kGlyphHeight + line)) + " where " +
               std::to_string(expected[x]) + " belongs";
      });
    }
  }
  const torvel::platform::Page& other = rig.screen.surface.page(1 - page);
  expected.fill(painted ? kOtherColour : 0);
  for (int y = 0; y < torvel::platform::kPageHeight; ++y) {
    check(firstDifference(other.row(y), expected) < 0, "text reached the page that is not active");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int row = 1 + data[0] % kRows;
  const int column = 1 + data[1] % kColumns;
  const bool painted = (data[2] & 1) != 0;
  const int page = (data[2] >> 1) & 1;
  Rig rig(painted, page);
  torvel::screen::TextConsole& console = rig.screen.console;
  Model model;
  console.setCursor(row, column);
  model.setCursor(row, column);

  std::size_t i = 3;
  const auto take = [&](std::size_t wanted) {
    const std::size_t n = wanted < size - i ? wanted : size - i;
    const std::string_view bytes(reinterpret_cast<const char*>(data + i), n);
    i += n;
    return bytes;
  };
  while (i < size) {
    const std::uint8_t op = data[i++];
    const unsigned count = op >> 3;
    switch (op & 7) {
      case 0:
      case 1: {
        // Up to 93 characters, or up to 255 to run over several rows.
        const std::string_view text = take(count == 31 ? 255 : count * 3);
        console.printText(text);
        model.printText(text);
        compareCursor(model, console, rig, "printText");
        break;
      }
      case 2:
      case 3:
        for (const char c : take(count)) {
          console.putChar(static_cast<std::uint8_t>(c));
          model.output(static_cast<std::uint8_t>(c), true);
          compareCursor(model, console, rig, "putChar");
        }
        break;
      case 4:
        console.newLine();
        model.newLine();
        compareCursor(model, console, rig, "newLine");
        break;
      case 5: {
        const std::string_view arg = take(1);
        const int n = arg.empty() ? 0 : static_cast<std::uint8_t>(arg[0]) * 2 - 100;
        console.tabToColumn(n);
        model.tabToColumn(n);
        compareCursor(model, console, rig, "tabToColumn");
        break;
      }
      default: {
        // Any row and column from -3 to 252: off the screen is refused and moves nothing.
        const std::string_view arg = take(2);
        if (arg.size() < 2) break;
        const int r = static_cast<std::uint8_t>(arg[0]) - 3;
        const int c = static_cast<std::uint8_t>(arg[1]) - 3;
        const bool valid = r >= 1 && r <= kRows && c >= 1 && c <= kColumns;
        try {
          console.setCursor(r, c);
          check(valid, "setCursor accepted a place off the screen");
          model.setCursor(r, c);
        } catch (const torvel::RunError& error) {
          check(!valid, "setCursor refused a place on the screen");
          check(error.code() == torvel::ErrorCode::invalidArgument, [&] {
            return "setCursor off the screen raised " + std::to_string(error.number());
          });
        }
        compareCursor(model, console, rig, "setCursor");
        break;
      }
    }
  }
  comparePages(model, rig, painted, page);
  return 0;
}
