// SPDX-License-Identifier: MIT
#include "platform/sdl/notice.h"

#include <algorithm>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/sdl/scaler.h"

namespace torvel::platform::sdl {
namespace {

// The longest a notice grows, in lines; a longer message is cut.
constexpr int kNoticeLines = 3;

// In glyph pixels, each `noticeScale` output pixels: the gap from the window's edges, the
// room around the text inside the box, the box's border and the gap between two boxes.
constexpr int kMargin = 8;
constexpr int kPadX = 6;
constexpr int kPadY = 4;
constexpr int kBorder = 1;
constexpr int kGap = 4;
constexpr int kGlyphW = 8;
constexpr int kGlyphH = 14;

// `path` without a trailing slash (the root stays "/").
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// `text` with each "~"-worthy occurrence of the home folder as "~": at the start, or after a
// quote or a space, followed by a slash, a quote or the end.
std::string homeAsTilde(std::string_view text, std::string_view home) {
  const std::string h = withoutTrailingSlash(std::string(home));
  if (h.size() < 2 || h.front() != '/') return std::string(text);  // no home, or the root
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(h); at != std::string_view::npos; at = text.find(h, at + 1)) {
    const bool starts = at == 0 || text[at - 1] == '\'' || text[at - 1] == ' ';
    const std::size_t end = at + h.size();
    const bool ends = end == text.size() || text[end] == '/' || text[end] == '\'';
    // Rejected matches stay in the text because `from` does not move. With the home /home/u,
    // "/home/user/x" is left alone, since the match is followed by "s", while "/home/u/x" becomes
    // "~/x".
    if (!starts || !ends) continue;
    out.append(text.substr(from, at - from)).append(1, '~');
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string folderForPeople(std::string_view folder, std::string_view home,
                            std::string_view current) {
  // Works on the text of the path alone: the disk is not consulted and links are not resolved. An
  // empty folder counts as the current one, and without an absolute `current` a relative path
  // stays relative.
  std::filesystem::path path{std::string(folder)};
  if (path.empty()) path = ".";
  if (path.is_relative() && !current.empty() && current.front() == '/') {
    path = std::filesystem::path(std::string(current)) / path;
  }
  // Normalizing can leave a slash at the end ("a/b/.." gives "a/"), so it is stripped afterwards;
  // the home folder itself then reads "~" and not "~/".
  const std::string normal = withoutTrailingSlash(path.lexically_normal().string());
  return homeAsTilde(normal.empty() ? std::string_view(".") : std::string_view(normal), home);
}

std::string hotkeyNotice(const HotkeyOutcome& outcome, std::string_view home,
                         std::string_view current) {
  using What = HotkeyOutcome::What;
  auto saved = [&] {
    const std::filesystem::path path(outcome.path);
    const std::string folder = folderForPeople(path.parent_path().string(), home, current);
    // Where the current folder cannot be named, it is said in words.
    return "Saved " + path.filename().string() + " in " +
           (folder == "." ? std::string("the current folder") : folder);
  };
  switch (outcome.what) {
    case What::nothing:
      return {};
    case What::saved:
    case What::recorded:
      return saved();
    case What::recordingStarted:
      return "Recording";
    case What::failed: {
      std::string text = homeAsTilde(outcome.problem, home);
      if (text.empty()) return "Not saved";
      // Raises a plain ASCII letter and leaves any other first character, such as a quote or "~",
      // as it is.
      if (text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
      return text;
    }
  }
  return {};
}

void Notices::show(std::string text, Clock::time_point now) {
  // The message is not cleared when it has faded: at() and nextChange() judge by its age. Showing
  // another replaces the text and starts the time afresh.
  message_ = std::move(text);
  shownAt_ = now;
}

std::vector<NoticeLook> Notices::at(Clock::time_point now) const {
  std::vector<NoticeLook> looks;
  // The pause has no age and comes first, so it takes the top place and a message moves below it.
  if (paused_) looks.push_back({"Paused", 256});
  if (message_.empty() || now < shownAt_) return looks;
  const Clock::duration age = now - shownAt_;
  if (age < kNoticeHeld) {
    looks.push_back({message_, 256});
  } else if (age < kNoticeHeld + kNoticeFade) {
    // The step of the fade `age` is in: step k shows (steps - k) / steps of the notice.
    const auto step = (age - kNoticeHeld) * kNoticeFadeSteps / kNoticeFade;
    // Half a second into the one second fade, step is 12 of 24, so left is 12 and the opacity 128.
    // Step 0 still shows the whole notice and step 23 gives 10.
    const auto left = static_cast<std::uint32_t>(kNoticeFadeSteps - step);
    looks.push_back({message_, left * 256 / kNoticeFadeSteps});
  }
  return looks;
}

std::optional<Clock::time_point> Notices::nextChange(Clock::time_point now) const {
  // The pause changes through setPaused() and not with time, so it has no part here.
  if (message_.empty()) return std::nullopt;
  const Clock::time_point fadeStart = shownAt_ + kNoticeHeld;
  const Clock::time_point gone = fadeStart + kNoticeFade;
  if (now < shownAt_) return shownAt_;
  if (now < fadeStart) return fadeStart;
  if (now >= gone) return std::nullopt;
  // The first time the fade's step (as `at` counts it) is the next one: rounded up, so that
  // the step has changed when it comes.
  const auto step = (now - fadeStart) * kNoticeFadeSteps / kNoticeFade;
  // Adding kNoticeFadeSteps - 1 makes the division round up. If the fade were 100 ticks long, step
  // 1 would begin at tick 5: tick 4 still counts as step 0 (96 / 100), tick 5 as step 1 (120 /
  // 100). Rounding down would wake the caller with nothing changed. After the last step the result
  // is the moment the notice is gone.
  const auto ticks = ((step + 1) * kNoticeFade.count() + kNoticeFadeSteps - 1) / kNoticeFadeSteps;
  return fadeStart + Clock::duration(ticks);
}

int noticeScale(Size output) {
  // Whole division: 1080 rows give 2, and fewer than 480 would give 0, which is raised to 1.
  return std::max(1, output.h / 480);
}

std::vector<std::vector<std::uint8_t>> noticeLines(std::string_view text, int columns,
                                                   int maxLines) {
  std::vector<std::vector<std::uint8_t>> lines;
  if (columns <= 0 || maxLines <= 0) return lines;
  const auto width = static_cast<std::size_t>(columns);
  // The words, as the font's codes.
  std::vector<std::vector<std::uint8_t>> words(1);
  for (const char32_t c : decodeUtf8(text)) {
    if (c == U' ' || c == U'\n' || c == U'\t') {
      // A run of blanks closes a word once, so an empty word can stand only at the end of the
      // list, where it is dropped below.
      if (!words.back().empty()) words.emplace_back();
      continue;
    }
    words.back().push_back(cp437FromUnicode(c).value_or(static_cast<std::uint8_t>('?')));
  }
  if (words.back().empty()) words.pop_back();
  bool cut = false;
  auto newLine = [&](auto from, auto to) {
    // A line past the limit is refused and noted in `cut`, which stops both loops and brings on
    // the dots.
    if (lines.size() == static_cast<std::size_t>(maxLines)) {
      cut = true;
      return;
    }
    lines.emplace_back(from, to);
  };
  for (const auto& word : words) {
    // The 1 is the joining space: at width 10, a line of 5 takes a word of 4 and is then full. The
    // last piece of a split word can be joined in the same way.
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
      lines.back().push_back(' ');
      lines.back().insert(lines.back().end(), word.begin(), word.end());
      continue;
    }
    // A word longer than a line takes lines of its own.
    for (std::size_t from = 0; from < word.size() && !cut; from += width) {
      const std::size_t to = std::min(word.size(), from + width);
      newLine(word.begin() + static_cast<std::ptrdiff_t>(from),
              word.begin() + static_cast<std::ptrdiff_t>(to));
    }
    if (cut) break;
  }
  if (cut && !lines.empty()) {
    auto& last = lines.back();
    // Makes room for the dots within the width: at 20 columns a full line keeps 17 characters,
    // while a line of 5 keeps them all. Below 3 columns the line is dots alone.
    const std::size_t keep = width >= 3 ? std::min(last.size(), width - 3) : 0;
    last.resize(keep);
    last.insert(last.end(), std::min<std::size_t>(3, width), '.');
  }
  return lines;
}

std::vector<NoticeBox> layoutNotices(const std::vector<NoticeLook>& notices, Size output) {
  std::vector<NoticeBox> boxes;
  const int s = noticeScale(output);
  const int inset = (kPadX + kBorder) * s;
  // Takes off the margins and insets of both sides. In 1280 x 960 the scale is 2 and the inset 14,
  // so (1280 - 32 - 28) / 16 gives 76 columns.
  const int columns = (output.w - 2 * kMargin * s - 2 * inset) / (kGlyphW * s);
  int top = kMargin * s;
  for (const NoticeLook& notice : notices) {
    NoticeBox box;
    box.lines = noticeLines(notice.text, columns, kNoticeLines);
    // Happens for a text of nothing but blanks and for an output too narrow for one column; the
    // notice takes up no height.
    if (box.lines.empty()) continue;
    std::size_t longest = 0;
    for (const auto& line : box.lines) longest = std::max(longest, line.size());
    const int w = static_cast<int>(longest) * kGlyphW * s + 2 * inset;
    const int h = static_cast<int>(box.lines.size()) * kGlyphH * s + 2 * (kPadY + kBorder) * s;
    if (top + h > output.h - kMargin * s) break;  // no room below: this and the rest stay out
    box.box = {output.w - kMargin * s - w, top, w, h};
    box.textX = box.box.x + inset;
    box.textY = box.box.y + (kPadY + kBorder) * s;
    box.scale = s;
    box.opacity = std::min<std::uint32_t>(notice.opacity, 256);
    // At scale 2 a one line box is 48 high, so after a first box at 16 the next starts at 72.
    top += h + kGap * s;
    boxes.push_back(std::move(box));
  }
  return boxes;
}

Rect noticeArea(const std::vector<NoticeBox>& boxes) {
  if (boxes.empty()) return {};
  int x0 = boxes.front().box.x, y0 = boxes.front().box.y;
  // x1 and y1 lie one past the last pixel, so the differences below are the width and height.
  int x1 = x0 + boxes.front().box.w, y1 = y0 + boxes.front().box.h;
  for (const NoticeBox& b : boxes) {
    x0 = std::min(x0, b.box.x);
    y0 = std::min(y0, b.box.y);
    x1 = std::max(x1, b.box.x + b.box.w);
    y1 = std::max(y1, b.box.y + b.box.h);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Nothing is clipped here, so each box must lie inside the pixels, as those from layoutNotices do.
// `pitch` counts pixels, not bytes. Each call blends with what is already there, so drawing a
// fading notice over its own earlier result would make it stronger; the page's pixels have to be
// put back first.
void drawNotices(const std::vector<NoticeBox>& boxes, NoticeFont font, const NoticeColours& colours,
                 std::uint32_t* pixels, std::size_t pitch) {
  for (const NoticeBox& b : boxes) {
    if (b.opacity == 0) continue;
    const int s = b.scale;
    const int border = kBorder * s;
    for (int y = b.box.y; y < b.box.y + b.box.h; ++y) {
      std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
      const bool edgeRow = y < b.box.y + border || y >= b.box.y + b.box.h - border;
      for (int x = b.box.x; x < b.box.x + b.box.w; ++x) {
        const bool edge = edgeRow || x < b.box.x + border || x >= b.box.x + b.box.w - border;
        row[x] = blendPixels(row[x], edge ? colours.border : colours.box, b.opacity);
      }
    }
    // Without a font the boxes are still drawn, just without text.
    if (font == nullptr) continue;
    for (std::size_t line = 0; line < b.lines.size(); ++line) {
      const int top = b.textY + static_cast<int>(line) * kGlyphH * s;
      for (std::size_t i = 0; i < b.lines[line].size(); ++i) {
        const NoticeGlyph& glyph = font(b.lines[line][i]);
        const int left = b.textX + static_cast<int>(i) * kGlyphW * s;
        for (int gy = 0; gy < kGlyphH; ++gy) {
          for (int gx = 0; gx < kGlyphW; ++gx) {
            // Bit 7 is the left column: gx 0 tests 0x80, gx 3 tests 0x10. Clear bits leave the box
            // showing.
            if ((glyph[static_cast<std::size_t>(gy)] & (0x80u >> gx)) == 0) continue;
            for (int dy = 0; dy < s; ++dy) {
              std::uint32_t* row = pixels + static_cast<std::size_t>(top + gy * s + dy) * pitch;
              for (int dx = 0; dx < s; ++dx) {
                std::uint32_t& p = row[left + gx * s + dx];
                // Runs after the box's fill, so the text blends with the box and not with the bare
                // page.
                p = blendPixels(p, colours.text, b.opacity);
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace torvel::platform::sdl
