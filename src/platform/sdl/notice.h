// SPDX-License-Identifier: MIT
// The window's notices: a few words over the window's picture that say what the window does
// ("Paused", "Recording", "Saved torvel-20261225-101500.png in ~/Pictures"), so that they are
// seen in full screen too, where there is no title bar.
//
// A notice is drawn onto the window's own pixels after the page has been enlarged into them,
// never into the page: captures, recordings and the picture keys' files show the page alone.
// It is the program's own font enlarged, on a dark box at the window's top right corner.
// "Paused" stays while the program is held; any other notice is shown whole for a few seconds
// and then fades out.
//
// Plain arithmetic on 32-bit pixels and on time points, so that it can be checked without a
// display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/pacing.h"

namespace torvel::platform::sdl {

// How long a notice is shown whole, and how long it then takes to fade out.
inline constexpr Clock::duration kNoticeHeld = std::chrono::seconds(3);
inline constexpr Clock::duration kNoticeFade = std::chrono::seconds(1);
// The steps of the fade: the notice is drawn again this many times while it fades.
inline constexpr int kNoticeFadeSteps = 24;

// A folder as people read it: absolute (a relative one taken from `current`, the current
// folder, when that is known), without "." and ".." steps, with the home folder as "~".
std::string folderForPeople(std::string_view folder, std::string_view home,
                            std::string_view current);

// What the window says of a picture key's outcome; empty when it says nothing.
std::string hotkeyNotice(const HotkeyOutcome& outcome, std::string_view home,
                         std::string_view current);

// One notice as it looks now: its text and how much of it shows, 0 (not at all) to 256 (whole).
struct NoticeLook {
  std::string text;
  std::uint32_t opacity = 256;
  friend bool operator==(const NoticeLook&, const NoticeLook&) = default;
};

// The notices of the window over time: the pause, and the last message.
class Notices {
 public:
  void setPaused(bool paused) { paused_ = paused; }
  // Shows `text` from `now`, in place of the message shown before.
  void show(std::string text, Clock::time_point now);

  // What shows at `now`, top to bottom; nothing when no notice does.
  std::vector<NoticeLook> at(Clock::time_point now) const;
  // The first time after `now` at which that changes by itself; none while it stays.
  std::optional<Clock::time_point> nextChange(Clock::time_point now) const;

 private:
  bool paused_ = false;
  std::string message_;
  Clock::time_point shownAt_{};
};

// A glyph of the font: 14 rows, bit 7 the leftmost of 8 pixels.
using NoticeGlyph = std::array<std::uint8_t, 14>;
using NoticeFont = const NoticeGlyph& (*)(std::uint8_t code);

// The colours of a notice as output pixels.
struct NoticeColours {
  std::uint32_t box = 0;
  std::uint32_t border = 0;
  std::uint32_t text = 0;
};
// The same colours as red, green and blue.
inline constexpr Rgb kNoticeBox{16, 16, 40};
inline constexpr Rgb kNoticeBorder{120, 120, 160};
inline constexpr Rgb kNoticeText{255, 255, 255};

// How many times the font is enlarged in an output of this size: once per 480 rows, at least
// once.
int noticeScale(Size output);

// The lines of a text as the font's character codes (code page 437; '?' for a character it
// lacks), broken at spaces into lines of at most `columns`, at most `maxLines` of them: a word
// longer than a line is cut, and a text that needs more lines ends its last with "...".
std::vector<std::vector<std::uint8_t>> noticeLines(std::string_view text, int columns,
                                                   int maxLines);

// One notice's box in the output, and where its text starts.
struct NoticeBox {
  Rect box;
  int textX = 0, textY = 0;
  int scale = 1;  // output pixels per pixel of the font
  std::vector<std::vector<std::uint8_t>> lines;
  std::uint32_t opacity = 256;
};

// Where the notices go in an output of this size: right-aligned under one another at the top
// right corner; a notice that would not fit is left out.
std::vector<NoticeBox> layoutNotices(const std::vector<NoticeLook>& notices, Size output);

// The smallest rectangle that holds every box; empty when there is none.
Rect noticeArea(const std::vector<NoticeBox>& boxes);

// Draws the boxes over the output's pixels, blended by their opacity with what is there.
void drawNotices(const std::vector<NoticeBox>& boxes, NoticeFont font, const NoticeColours& colours,
                 std::uint32_t* pixels, std::size_t pitch);

}  // namespace torvel::platform::sdl
