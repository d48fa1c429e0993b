// SPDX-License-Identifier: MIT
// --record end to end: the GIF's frames are the pages a headless run of the same script shows.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "output/picture.h"
#include "output/png.h"
#include "support/gif_frames.h"
#include "support/page_picture.h"
#include "support/torvel_command.h"

namespace {

using torvel::platform::Page;
using torvel::platform::PictureAspect;
using torvel::testing::pictureOf;

std::string temp(const std::string& name) {
  return ::testing::TempDir() + "record_test_" + std::to_string(::getpid()) + "_" + name;
}

int torvel(const std::string& args) {
  const std::string command = torvel::testing::torvelCommandLine() + " " + args + " </dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The page on view at each look at the keyboard of "{enter}{wait N}": the title, then step
// after step, each from a headless capture of a run that ends there.
std::vector<Page> shownPages(int steps) {
  std::vector<Page> pages;
  const std::string png = temp("shown.png");
  for (int n = -1; n <= steps; ++n) {
    const std::string keys = n < 0 ? "" : "{enter}{wait " + std::to_string(n) + "}";
    EXPECT_EQ(torvel("--headless --keys '" + keys + "' --capture " + png), 0);
    auto page = torvel::platform::readPagePng(png);
    EXPECT_TRUE(page.has_value());
    if (page) pages.push_back(*page);
  }
  std::remove(png.c_str());
  return pages;
}

TEST(Record, EveryFrameIsThePageAHeadlessRunShows) {
  constexpr int kSteps = 30;
  const std::vector<Page> shown = shownPages(kSteps);
  ASSERT_EQ(shown.size(), kSteps + 2u);
  // Pages that stay the same from one look to the next make one frame.
  std::vector<const Page*> expected;
  for (const Page& page : shown) {
    if (expected.empty() || !(*expected.back() == page)) expected.push_back(&page);
  }
  // At 30 steps a second every page is a frame; with --record-from plot the title is left out.
  struct Case {
    PictureAspect aspect;
    std::string options;
    std::size_t first;  // the first expected page recorded
  };
  const Case cases[] = {{PictureAspect::square, "", 0},
                        {PictureAspect::fourThree, " --picture-aspect 4:3", 0},
                        {PictureAspect::square, " --record-from plot", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string gif = temp("run.gif");
    ASSERT_EQ(torvel("--headless --speed 30 --keys '{enter}{wait " + std::to_string(kSteps) +
                     "}' --record " + gif + c.options),
              0);
    const auto read = torvel::testing::readGif(gif);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->frames.size(), expected.size() - c.first);
    for (std::size_t i = 0; i < read->frames.size(); ++i) {
      ASSERT_EQ(read->frames[i], pictureOf(*expected[c.first + i], c.aspect)) << "frame " << i;
    }
    // The title's wait and each look of the main cycle last one step.
    const int looks = kSteps + 2 - static_cast<int>(c.first);
    EXPECT_EQ(std::accumulate(read->delays.begin(), read->delays.end(), 0), looks * 100 / 30);
    std::remove(gif.c_str());
  }
  // At 60 a second a page is shown for less than 2 hundredths: it merges into the next frame.
  // The frames are pages shown, in order, to the last; none is shorter than 2 hundredths and
  // they add up to the run's length.
  const std::string gif = temp("fast.gif");
  ASSERT_EQ(
      torvel("--headless --keys '{enter}{wait " + std::to_string(kSteps) + "}' --record " + gif),
      0);
  const auto read = torvel::testing::readGif(gif);
  ASSERT_TRUE(read.has_value());
  std::size_t next = 0;
  for (const auto& frame : read->frames) {
    while (next < expected.size() && !(frame == pictureOf(*expected[next], PictureAspect::square)))
      ++next;
    ASSERT_LT(next, expected.size()) << "a frame is no page shown, or out of order";
  }
  EXPECT_EQ(next, expected.size() - 1);
  EXPECT_LT(read->frames.size(), expected.size());
  for (const int delay : read->delays) EXPECT_GE(delay, 2);
  EXPECT_EQ(std::accumulate(read->delays.begin(), read->delays.end(), 0), (kSteps + 2) * 100 / 60);
  std::remove(gif.c_str());
}

TEST(Record, DelaysFollowTheSpeedAndAnErrorStopEndsTheRecordingToo) {
  const std::string gif = temp("stop.gif");
  // Two steps, then a mass ratio of 40 stops the program with error 11 at the next step.
  EXPECT_EQ(torvel("--headless --speed 25 --keys '{enter}{wait 2}40{enter}' --record " + gif +
                   " 2>/dev/null"),
            11);
  const auto read = torvel::testing::readGif(gif);
  ASSERT_TRUE(read.has_value());
  EXPECT_GE(read->frames.size(), 4u);
  for (const int delay : read->delays) EXPECT_EQ(delay % 4, 0);  // 25 steps a second
  std::remove(gif.c_str());
}

TEST(Record, AtFourToThreeStarOnesDiscIsRound) {
  // The first page that shows a step: star 1's disc, the light blue one, around (420, 82).
  const std::string png = temp("round.png");
  ASSERT_EQ(torvel("--headless --keys '{enter}{wait 2}' --picture-aspect 4:3 --capture " + png), 0);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0);
  ASSERT_EQ(image.width, 1280u);
  ASSERT_EQ(image.height, 960u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  // Colour 9 (85, 85, 255) as an index, the rest 0.
  std::vector<std::uint8_t> big(1280 * 960);
  for (std::size_t i = 0; i < big.size(); ++i) {
    const png_byte* p = &rgb[i * 3];
    big[i] = p[0] == 85 && p[1] == 85 && p[2] == 255 ? 9 : 0;
  }
  // The disc: every pixel of colour 9 joined to the one at the disc's centre.
  int left = 1280, right = -1, top = 960, bottom = -1;
  std::vector<std::pair<int, int>> todo{{840, 225}};
  std::vector<bool> seen(big.size(), false);
  ASSERT_EQ(big[225 * 1280 + 840], 9);
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || x >= 1280 || y < 0 || y >= 960) continue;
    const std::size_t i = static_cast<std::size_t>(y) * 1280 + x;
    if (seen[i] || big[i] != 9) continue;
    seen[i] = true;
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  const int width = right - left + 1, height = bottom - top + 1;
  EXPECT_GT(width, 100);
  EXPECT_LE(std::abs(width - height), 1) << width << " x " << height;
  std::remove(png.c_str());
}

}  // namespace
