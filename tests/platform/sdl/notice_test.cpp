// SPDX-License-Identifier: MIT
// The window's notices without a window: their words, their timing, their place and their
// pixels.
#include "platform/sdl/notice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/sdl/scaler.h"
#include "screen/font.h"

namespace torvel::platform::sdl {
namespace {

using namespace std::chrono_literals;

// Follows a notice from an event to its pixels. Folder names and hotkey outcomes become short
// texts, Notices turns a text and the pause state into looks with an opacity for a given time,
// layoutNotices wraps looks into boxes for an output size, and drawNotices blends those boxes into
// a pixel buffer. Times are passed in instead of being read from a clock, so no test sleeps. The
// drawing test takes its boxes from the layout, so a layout change can make it fail too.
struct FolderCase {
  const char* folder;
  const char* home;
  const char* current;
  const char* shown;
};

TEST(FolderForPeople, IsAbsoluteAndTidyWithTheHomeFolderAsTilde) {
  // Relative folders are joined to the current one before dots are resolved: "../pictures" from
  // /home/ada/work/run becomes /home/ada/work/pictures, and only then is the home part shortened
  // to "~".
  const FolderCase cases[] = {
      {"/home/ada/Pictures", "/home/ada", "/tmp", "~/Pictures"},
      {"/home/ada", "/home/ada", "/tmp", "~"},
      {"/home/ada/Pictures/", "/home/ada/", "/tmp", "~/Pictures"},
      {".", "/home/ada", "/home/ada/work", "~/work"},
      {"../pictures", "/home/ada", "/home/ada/work/run", "~/work/pictures"},
      {"./a/./b/../c", "/home/ada", "/srv", "/srv/a/c"},
      {"/home/adam/Pictures", "/home/ada", "/tmp", "/home/adam/Pictures"},  // not ada's home
      {"/srv/home/ada/x", "/home/ada", "/tmp", "/srv/home/ada/x"},          // nor inside a path
      {"/tmp/p", "", "/tmp", "/tmp/p"},                                     // no home
      {"/tmp/p", "/", "/", "/tmp/p"},                                       // the root is no home
      {"pictures", "/home/ada", "", "pictures"},  // the current folder unknown
  };
  for (const auto& c : cases) {
    // The three arguments are strings in the order folder, home, current; swapping two would still
    // compile.
    EXPECT_EQ(folderForPeople(c.folder, c.home, c.current), c.shown)
        << c.folder << " from " << c.current << ", home " << c.home;
  }
}

struct OutcomeCase {
  HotkeyOutcome outcome;
  const char* shown;
};

TEST(HotkeyNotice, SaysWhatTheKeySavedAndWhere) {
  using What = HotkeyOutcome::What;
  // The second member is the saved path, the third the error text. A failure's text gets a capital
  // first letter and has the home folder shortened even inside the quotes.
  const OutcomeCase cases[] = {
      {{What::saved, "/home/ada/Pictures/torvel-20261225-101500.png", ""},
       "Saved torvel-20261225-101500.png in ~/Pictures"},
      {{What::saved, "./torvel-20261225-101500-2.png", ""},
       "Saved torvel-20261225-101500-2.png in ~/work"},
      {{What::recordingStarted, "/home/ada/Pictures/torvel-20261225-101500.gif", ""}, "Recording"},
      {{What::recorded, "/home/ada/Pictures/torvel-20261225-101500.gif", ""},
       "Saved torvel-20261225-101500.gif in ~/Pictures"},
      {{What::failed, "", "cannot write '/home/ada/Pictures/torvel-1.png': Permission denied"},
       "Cannot write '~/Pictures/torvel-1.png': Permission denied"},
      {{What::failed, "", ""}, "Not saved"},
      {{What::nothing, "", ""}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hotkeyNotice(c.outcome, "/home/ada", "/home/ada/work"), c.shown) << c.shown;
  }
  // The current folder unknown: said in words.
  EXPECT_EQ(hotkeyNotice({What::saved, "./torvel-1.png", ""}, "/home/ada", ""),
            "Saved torvel-1.png in the current folder");
}

TEST(Notices, AMessageShowsWholeThenFadesOutWhilePausedStays) {
  const Clock::time_point t0{};
  Notices notices;
  EXPECT_TRUE(notices.at(t0).empty());
  EXPECT_EQ(notices.nextChange(t0), std::nullopt);  // nothing to wake for

  notices.setPaused(true);
  EXPECT_EQ(notices.at(t0), (std::vector<NoticeLook>{{"Paused", 256}}));
  EXPECT_EQ(notices.nextChange(t0), std::nullopt);  // it stays as long as the pause

  notices.show("Saved x.png in ~", t0);
  EXPECT_EQ(notices.at(t0 + 2900ms),
            (std::vector<NoticeLook>{{"Paused", 256}, {"Saved x.png in ~", 256}}));
  // While the message is at full strength the next change is the end of the hold, so a caller can
  // sleep until then without polling.
  EXPECT_EQ(notices.nextChange(t0), t0 + kNoticeHeld);

  // Through the fade: each change comes later, lighter, and the last leaves "Paused" alone.
  Clock::time_point now = t0 + kNoticeHeld;
  // One above the full 256, so the first look passes the strict comparison whether or not the fade
  // has already lightened it.
  std::uint32_t last = 257;
  int changes = 0;
  // Ends once nothing more will change; the "Paused" look that remains has no next change and does
  // not keep the loop going.
  while (auto next = notices.nextChange(now)) {
    const auto looks = notices.at(now);
    // Stops the test here if the message is missing, since looks[1] is read next.
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_LT(looks[1].opacity, last);
    last = looks[1].opacity;
    // A next change equal to now would make a caller that waits for it spin.
    EXPECT_GT(*next, now);
    now = *next;
    // Bounds the loop should the changes never run out.
    ASSERT_LT(++changes, 100);
  }
  EXPECT_EQ(changes, kNoticeFadeSteps);
  EXPECT_EQ(now, t0 + kNoticeHeld + kNoticeFade);
  // At the exact end of the fade the message is gone from the list, not present with opacity 0.
  EXPECT_EQ(notices.at(now), (std::vector<NoticeLook>{{"Paused", 256}}));
  // This asks about a time before the one just queried, so a query must not discard the faded
  // message. 128 is half of the full 256.
  EXPECT_EQ(notices.at(t0 + 3500ms).at(1).opacity, 128u);

  // A new message takes the place of the old one; the end of the pause ends its notice.
  notices.show("Recording", t0 + 10s);
  notices.setPaused(false);
  EXPECT_EQ(notices.at(t0 + 11s), (std::vector<NoticeLook>{{"Recording", 256}}));
  EXPECT_TRUE(notices.at(t0 + 15s).empty());
}

struct LinesCase {
  const char* text;
  int columns;
  // The wrapped lines before the limit of three is applied; the loop below shortens longer lists.
  std::vector<std::string> lines;
};

// Copies bytes unchanged, so the strings hold code page 437, not UTF-8: ä is the single byte 0x84.
std::vector<std::string> asText(const std::vector<std::vector<std::uint8_t>>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.emplace_back(line.begin(), line.end());
  return out;
}

TEST(NoticeLines, BreakAtSpacesCutLongWordsAndEndATooLongTextWithDots) {
  // With 9 columns "three four" needs 10, so "three" stands alone. The third line still has words
  // after it, so it keeps 9 - 3 = 6 characters, "four f", and adds the dots.
  const LinesCase cases[] = {
      {"Paused", 40, {"Paused"}},
      {"Saved torvel-1.png in ~/Pictures", 40, {"Saved torvel-1.png in ~/Pictures"}},
      {"Saved torvel-1.png in ~/Pictures", 20, {"Saved torvel-1.png", "in ~/Pictures"}},
      {"  two   spaces  ", 20, {"two spaces"}},
      {"abcdefghij klm", 4, {"abcd", "efgh", "ij", "klm"}},  // more than 3 lines: cut below
      {"one two three four five six seven", 9, {"one two", "three", "four f..."}},
      {"Gef\xc3\xa4hrlich \xe2\x82\xac", 20, {"Gef\x84hrlich ?"}},  // ä in code page 437; no €
      {"", 20, {}},
      {"Paused", 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected = c.lines;
    if (expected.size() > 3) {
      expected.resize(3);
      // The 1 is 4 columns less three dots, turning "ij" into "i...". It fits only the 4-column
      // case; a new case with over three lines at another width needs another cut.
      expected[2] = expected[2].substr(0, 1) + "...";
    }
    EXPECT_EQ(asText(noticeLines(c.text, c.columns, 3)), expected) << c.text << " in " << c.columns;
  }
}

TEST(LayoutNotices, StacksTheBoxesAtTheTopRightAndLeavesOutWhatDoesNotFit) {
  const std::vector<NoticeLook> looks{{"Paused", 256}, {"Saved torvel-1.png in ~/Pictures", 100}};
  struct Case {
    Size output;
    int scale;
  };
  // 1920 is three times 640, yet the scale there is 2, so the width alone does not decide it.
  for (const Case c :
       {Case{{640, 350}, 1}, Case{{1280, 960}, 2}, Case{{1920, 1080}, 2}, Case{{3840, 2160}, 4}}) {
    SCOPED_TRACE(std::to_string(c.output.w) + " x " + std::to_string(c.output.h));
    const auto boxes = layoutNotices(looks, c.output);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].scale, c.scale);
    EXPECT_EQ(boxes[0].opacity, 256u);
    EXPECT_EQ(boxes[1].opacity, 100u);
    for (const auto& b : boxes) {
      EXPECT_EQ(b.box.x + b.box.w, c.output.w - 8 * c.scale);  // a margin from the right edge
      // One 14-row line of text plus 10 of padding: 24 pixels at scale 1, 96 at scale 4.
      EXPECT_EQ(b.box.h, 14 * c.scale + 10 * c.scale);
      ASSERT_EQ(b.lines.size(), 1u);
      EXPECT_EQ(b.box.w, static_cast<int>(b.lines[0].size()) * 8 * c.scale + 14 * c.scale);
    }
    EXPECT_EQ(boxes[0].box.y, 8 * c.scale);
    EXPECT_GT(boxes[1].box.y, boxes[0].box.y + boxes[0].box.h);  // below, not over it
    const Rect area = noticeArea(boxes);
    // The second box is the wider one, so it sets the left edge: at 640 wide, 32 characters take
    // 32 * 8 + 14 = 270 pixels and start at x = 362, while "Paused" starts at 570.
    EXPECT_EQ(area.x, boxes[1].box.x);
    EXPECT_EQ(area.y + area.h, boxes[1].box.y + boxes[1].box.h);
  }
  // A narrow window breaks the text into lines; a low one shows what fits; a tiny one nothing.
  const auto narrow = layoutNotices(looks, {150, 350});
  ASSERT_EQ(narrow.size(), 2u);
  // At scale 1, margins of 8 on both sides and 14 of padding leave 120 pixels, 15 columns:
  // "Saved", "torvel-1.png in", "~/Pictures".
  EXPECT_EQ(narrow[1].lines.size(), 3u);
  EXPECT_GE(narrow[1].box.x, 8);
  // The first box covers rows 8 to 31; a second, 24 high and below it, would end at row 56 or
  // later, too near the bottom of 60.
  EXPECT_EQ(layoutNotices(looks, {640, 60}).size(), 1u);
  EXPECT_TRUE(layoutNotices(looks, {30, 30}).empty());
  EXPECT_EQ(noticeArea({}), Rect{});
}

// The text of a drawn notice read back from its pixels: each cell's pixels of the text colour
// against the font's glyphs.
std::string readText(const NoticeBox& box, const std::vector<std::uint32_t>& pixels, int pitch,
                     std::uint32_t text) {
  std::string out;
  const int s = box.scale;
  // Reads only the first line, so the text must fit the output unwrapped.
  for (std::size_t i = 0; i < box.lines.at(0).size(); ++i) {
    screen::Glyph seen{};
    for (int gy = 0; gy < 14; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        const int x = box.textX + static_cast<int>(i) * 8 * s + gx * s;
        const int y = box.textY + gy * s;
        // Samples the top left pixel of each scaled font pixel. The text colour must differ from
        // the box colour, or the background would count as glyph.
        if (pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                   static_cast<std::size_t>(x)] == text) {
          // The leftmost pixel is the highest bit: gx 0 sets 0x80, gx 7 sets 0x01.
          seen[static_cast<std::size_t>(gy)] |= static_cast<std::uint8_t>(0x80u >> gx);
        }
      }
    }
    int code = 32;
    while (code < 127 && screen::glyph(static_cast<std::uint8_t>(code)) != seen) ++code;
    // Only codes 32 to 126 are tried and the match must be exact, so one stray or missing pixel
    // gives '#'.
    out += code < 127 ? static_cast<char>(code) : '#';
  }
  return out;
}

TEST(DrawNotices, DrawsTheFontsTextOnTheBoxBlendedByItsOpacity) {
  const Size output{640, 350};
  const NoticeColours colours{0xFF101028u, 0xFF7878A0u, 0xFFFFFFFFu};
  const std::uint32_t under = 0xFF00AA00u;
  const std::string text = "Saved torvel-20261225-101500.png in ~/Pictures";
  for (const std::uint32_t opacity : {256u, 128u, 0u}) {
    SCOPED_TRACE(opacity);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(output.w * output.h), under);
    const auto boxes = layoutNotices({{text, opacity}}, output);
    ASSERT_EQ(boxes.size(), 1u);
    // The last argument is the row length in pixels, not bytes.
    drawNotices(boxes, &screen::glyph, colours, pixels.data(), static_cast<std::size_t>(output.w));
    const Rect b = boxes[0].box;
    auto at = [&](int x, int y) {
      return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(output.w) +
                    static_cast<std::size_t>(x)];
    };
    // Outside the box nothing changed.
    int changed = 0;
    for (int y = 0; y < output.h; ++y) {
      for (int x = 0; x < output.w; ++x) {
        // Right and bottom edges are exclusive, so a box drawn one pixel too wide is counted as a
        // change.
        const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
        if (!inside && at(x, y) != under) ++changed;
      }
    }
    EXPECT_EQ(changed, 0);
    // Text lies over the already blended box, so its pixels are blended twice, box first.
    const std::uint32_t text32 =
        blendPixels(blendPixels(under, colours.box, opacity), colours.text, opacity);
    // The border is blended once, straight onto what was there; filling the box beneath it first
    // would give another colour at opacity 128.
    EXPECT_EQ(at(b.x, b.y), blendPixels(under, colours.border, opacity));
    EXPECT_EQ(at(b.x + 3, b.y + 3), blendPixels(under, colours.box, opacity));
    if (opacity == 256) {
      EXPECT_EQ(readText(boxes[0], pixels, output.w, text32), text);
    }
    if (opacity == 0) {
      // Compares with the untouched colour itself, so a blendPixels that altered pixels at opacity
      // 0 would be caught, which the check above cannot do.
      EXPECT_EQ(at(b.x + 3, b.y + 3), under);
    }
  }
}

}  // namespace
}  // namespace torvel::platform::sdl
