// SPDX-License-Identifier: MIT
// GIF recordings and the window's picture keys, on pages made by hand.
#include "output/recording.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>

#include "output/png.h"
#include "support/gif_frames.h"
#include "support/page_picture.h"
#include "support/temporary_folder.h"

namespace torvel::platform {
namespace {

namespace fs = std::filesystem;

class RecordingTest : public testing::TemporaryFolderTest {
 protected:
  static OutputTarget target(const std::string& path) {
    return std::get<OutputTarget>(checkOutput(path));
  }
  // A page with a block of `colour` at (x, y).
  static Page page(int x, int y, std::uint8_t colour) {
    Page p;
    for (int dy = 0; dy < 10; ++dy)
      for (int dx = 0; dx < 12; ++dx) p.row(y + dy)[static_cast<std::size_t>(x + dx)] = colour;
    return p;
  }
};

TEST_F(RecordingTest, FramesReadBackAsThePagesWithDelaysThatCarryTheirRemainder) {
  const std::vector<Page> pages = {page(0, 0, 9), page(300, 200, 12), page(300, 200, 12),
                                   page(628, 340, 15), page(5, 100, 3)};
  for (const PictureAspect aspect : {PictureAspect::square, PictureAspect::fourThree}) {
    SCOPED_TRACE(aspect == PictureAspect::square ? "1:1" : "4:3");
    GifRecording gif(aspect, 30);
    ASSERT_EQ(gif.open(target(file("a.gif"))), std::nullopt);
    for (const Page& p : pages) gif.frame(p, 1);
    ASSERT_EQ(gif.finish(), std::nullopt);
    const auto read = testing::readGif(file("a.gif"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, pictureSize(aspect).width);
    EXPECT_EQ(read->height, pictureSize(aspect).height);
    EXPECT_TRUE(read->loops);
    ASSERT_EQ(read->palette.size(), 16u);
    EXPECT_EQ(read->palette[9].Blue, 255);
    // The two equal pages make one frame shown for two steps. The frames end after 1, 3, 4 and
    // 5 steps at 30 a second, at 3, 10, 13 and 16 hundredths with the remainders carried.
    ASSERT_EQ(read->frames.size(), 4u);
    EXPECT_EQ(read->delays, (std::vector<int>{3, 7, 3, 3}));
    const Page* shown[] = {&pages[0], &pages[1], &pages[3], &pages[4]};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(read->frames[i], testing::pictureOf(*shown[i], aspect)) << i;
    }
  }
}

TEST(PictureAspect, FourToThreeRepeatsEveryRowTwoOrThreeTimes) {
  int previous = -1, repeats = 0;
  for (int y = 0; y < 960; ++y) {
    const int row = pageRowOf(PictureAspect::fourThree, y);
    EXPECT_EQ(firstPictureRow(PictureAspect::fourThree, row) <= y, true);
    if (row == previous) {
      ++repeats;
      continue;
    }
    EXPECT_EQ(row, previous + 1) << y;  // no row is lost
    if (previous >= 0) {
      EXPECT_TRUE(repeats == 2 || repeats == 3) << previous << ": " << repeats;
    }
    EXPECT_EQ(firstPictureRow(PictureAspect::fourThree, row), y);
    previous = row;
    repeats = 1;
  }
  EXPECT_EQ(previous, kPageHeight - 1);
  EXPECT_EQ(firstPictureRow(PictureAspect::fourThree, kPageHeight), 960);
}

TEST_F(RecordingTest, DelaysFollowTheSpeedOnAverage) {
  // One hundred differing pages: the delays add up to the run's length at every speed, also
  // above 50 steps a second, where pages shown less than 2 hundredths merge into the next, and
  // no frame is shorter than 2 hundredths (browsers would show it for 10); only the last may
  // have been lengthened to 2.
  for (const int speed : {1, 7, 30, 60, 0, 100, 250}) {
    SCOPED_TRACE(speed);
    GifRecording gif(PictureAspect::square, speed);
    ASSERT_EQ(gif.open(target(file("s.gif"))), std::nullopt);
    for (int i = 0; i < 100; ++i)
      gif.frame(page(i * 6, 10, static_cast<std::uint8_t>(1 + i % 15)), 1);
    ASSERT_EQ(gif.finish(), std::nullopt);
    const auto read = testing::readGif(file("s.gif"));
    ASSERT_TRUE(read.has_value());
    const int rate = speed == 0 ? 60 : speed;
    const int total = std::accumulate(read->delays.begin(), read->delays.end(), 0);
    EXPECT_GE(total, 100 * 100 / rate);
    EXPECT_LE(total, 100 * 100 / rate + 1);
    if (rate <= 50) {
      EXPECT_EQ(read->frames.size(), 100u);
      EXPECT_EQ(total, 100 * 100 / rate);
    }
    for (const int delay : read->delays) EXPECT_GE(delay, 2);
    // The last frame is the last page whatever was merged.
    EXPECT_EQ(read->frames.back(),
              testing::pictureOf(page(99 * 6, 10, 1 + 99 % 15), PictureAspect::square));
  }
}

// A delay too long for one frame goes on in frames of one pixel, none shorter than 2
// hundredths; the last frame, with nothing after it to merge into, lasts 2.
TEST_F(RecordingTest, LongDelaysSplitAndTheLastFrameIsNoShorterThanTwoHundredths) {
  GifRecording gif(PictureAspect::square, 100);
  ASSERT_EQ(gif.open(target(file("long.gif"))), std::nullopt);
  gif.frame(page(0, 0, 9), 65536);
  gif.frame(page(40, 40, 12), 1);
  ASSERT_EQ(gif.finish(), std::nullopt);
  const auto read = testing::readGif(file("long.gif"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->delays, (std::vector<int>{65534, 2, 2}));
  EXPECT_EQ(read->frames.back(), testing::pictureOf(page(40, 40, 12), PictureAspect::square));
}

TEST_F(RecordingTest, TheKeysNameNewFilesAndNeverReplaceOne) {
  RecordingOptions options;
  options.pictureDir = dir.string();
  options.now = [] { return std::time_t{1'800'000'000}; };
  options.speed = 30;  // every step a frame of its own
  std::ostringstream told;
  options.messages = &told;
  Recorder recorder(options);
  const std::string first = recorder.freshName(".png");
  EXPECT_EQ(fs::path(first).parent_path(), dir);
  const std::string stem = fs::path(first).stem().string();
  ASSERT_EQ(stem.size(), std::string("torvel-YYYYMMDD-HHMMSS").size()) << stem;
  EXPECT_EQ(stem.rfind("torvel-20", 0), 0u);

  std::ofstream(first) << "somebody's picture";
  const Page shown = page(100, 100, 14);
  recorder.hotkey(Hotkey::screenshot, shown);
  recorder.hotkey(Hotkey::screenshot, shown);
  EXPECT_EQ(std::ifstream(first).rdbuf() != nullptr, true);
  std::stringstream kept;
  kept << std::ifstream(first).rdbuf();
  EXPECT_EQ(kept.str(), "somebody's picture");
  const std::string second = dir / (stem + "-2.png"), third = dir / (stem + "-3.png");
  std::string error;
  EXPECT_FALSE(readPagePng(second, &error).has_value());  // 4:3: not a 640 x 350 page
  EXPECT_NE(error.find("1280 x 960"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(third));

  // A recording by the keys: started, fed, stopped, published under a new name.
  EXPECT_FALSE(recorder.recording());
  recorder.hotkey(Hotkey::toggleRecording, shown);
  EXPECT_TRUE(recorder.recording());
  recorder.frame(page(200, 100, 10), 1);
  recorder.hotkey(Hotkey::toggleRecording, page(200, 100, 10));
  EXPECT_FALSE(recorder.recording());
  const auto gif = testing::readGif(dir / (stem + ".gif"));
  ASSERT_TRUE(gif.has_value());
  EXPECT_EQ(gif->frames.size(), 2u);
  EXPECT_EQ(gif->width, 1280);

  // One that runs when the program stops is published too.
  recorder.hotkey(Hotkey::toggleRecording, shown);
  recorder.finish();
  EXPECT_FALSE(recorder.recording());
  EXPECT_TRUE(fs::exists(dir / (stem + "-2.gif")));
  EXPECT_TRUE(recorder.problems().empty());
  EXPECT_EQ(names().size(), 5u);
}

// A recording takes its name only when it ends: a file that took the name meanwhile (another
// TORVEL in the same folder, say) is kept, and the recording goes under the next free name.
TEST_F(RecordingTest, ARecordingWhoseNameWasTakenMeanwhileGoesUnderTheNextFreeName) {
  std::ostringstream told;
  RecordingOptions options;
  options.pictureDir = dir.string();
  options.now = [] { return std::time_t{1'800'000'000}; };
  options.messages = &told;
  options.speed = 30;  // every step a frame of its own
  Recorder recorder(options);
  const std::string name = recorder.freshName(".gif");
  recorder.hotkey(Hotkey::toggleRecording, page(0, 0, 9));
  std::ofstream(name) << "somebody's recording";
  recorder.frame(page(10, 10, 12), 1);
  const HotkeyOutcome stopped = recorder.hotkey(Hotkey::toggleRecording, page(10, 10, 12));
  std::stringstream kept;
  kept << std::ifstream(name).rdbuf();
  EXPECT_EQ(kept.str(), "somebody's recording");
  const std::string next = file(fs::path(name).stem().string() + "-2.gif");
  const auto gif = testing::readGif(next);
  ASSERT_TRUE(gif.has_value()) << told.str();
  EXPECT_EQ(gif->frames.size(), 2u);
  EXPECT_EQ(told.str(), "torvel: recorded '" + next + "'\n");
  // The window is told the name the recording took.
  EXPECT_EQ(stopped.what, HotkeyOutcome::What::recorded);
  EXPECT_EQ(stopped.path, next);
  EXPECT_FALSE(recorder.failed());
  EXPECT_EQ(names().size(), 2u);
}

// A person at the window waits at a prompt from 10 s to 13 s; the keys start and stop a
// recording before, during or after that wait. The recording holds the prompt for the part of
// the wait it saw, and nothing more.
struct WaitCase {
  const char* name;
  double startAt;  // seconds; before the wait when below 10
  double stopAt;   // seconds; after the wait when above 13
  int hundredths;  // the recording's length
};

TEST_F(RecordingTest, ARecordingByTheKeysHoldsOnlyItsOwnPartOfAWaitAtAPrompt) {
  // At 30 steps a second: the page before the wait 1 step, the prompt 1 step at least, the
  // page after it 1 step.
  const WaitCase cases[] = {
      {"started before, stopped after", 5, 20, (1 + 90 + 1) * 100 / 30},
      {"started 0.2 s before the wait ends", 12.8, 20, (6 + 1) * 100 / 30},
      {"stopped 2 s into the wait", 5, 12, (1 + 60) * 100 / 30},
      {"started and stopped within the wait", 11, 12, 30 * 100 / 30},
  };
  const Page before = page(0, 0, 9), prompt = page(300, 200, 12), after = page(600, 300, 14);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeEmpty();
    double t = 0;
    RecordingOptions options;
    options.pictureDir = dir.string();
    options.keysAspect = PictureAspect::square;
    options.realTimeWaits = true;
    options.speed = 30;
    options.clock = [&t] {
      return std::chrono::steady_clock::time_point{} +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(t));
    };
    std::ostringstream told;
    options.messages = &told;
    Recorder recorder(options);
    auto toggleAt = [&](double at, const Page& shown) {
      t = at;
      recorder.hotkey(Hotkey::toggleRecording, shown);
    };
    if (c.startAt < 10) toggleAt(c.startAt, before);
    t = 10;
    recorder.frame(prompt, 1);
    recorder.waitBegins();
    if (c.startAt >= 10) toggleAt(c.startAt, prompt);
    if (c.stopAt <= 13) toggleAt(c.stopAt, prompt);
    t = 13;
    recorder.waitEnds();
    recorder.frame(after, 1);
    if (c.stopAt > 13) toggleAt(c.stopAt, after);
    EXPECT_FALSE(recorder.recording());
    ASSERT_EQ(names().size(), 1u) << told.str();
    const auto gif = testing::readGif(file(*names().begin()));
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(std::accumulate(gif->delays.begin(), gif->delays.end(), 0), c.hundredths);
    EXPECT_FALSE(recorder.failed());
  }
}

// The keys' failures are told at once, to the person at the window, and make the run fail;
// they are not kept for the end of the run as the --record file's are.
TEST_F(RecordingTest, TheKeysTellAtOnceWhatTheySavedAndWhyTheyCouldNot) {
  for (const Hotkey key : {Hotkey::screenshot, Hotkey::toggleRecording}) {
    SCOPED_TRACE(key == Hotkey::screenshot ? "screenshot" : "recording");
    std::ostringstream told;
    RecordingOptions options;
    options.pictureDir = file("gone");
    options.messages = &told;
    Recorder recorder(options);
    // The key's outcome says the same as the line, for the window to show.
    const HotkeyOutcome failed = recorder.hotkey(key, page(0, 0, 9));
    EXPECT_EQ(failed.what, HotkeyOutcome::What::failed);
    EXPECT_EQ("torvel: " + failed.problem + "\n", told.str());
    EXPECT_FALSE(recorder.recording());
    EXPECT_NE(told.str().find("torvel: cannot write '" + file("gone") + "/torvel-"),
              std::string::npos)
        << told.str();
    EXPECT_NE(told.str().find("does not exist"), std::string::npos) << told.str();
    EXPECT_TRUE(recorder.problems().empty());
    EXPECT_TRUE(recorder.failed());

    std::ostringstream saved;
    options.pictureDir = dir.string();
    options.messages = &saved;
    Recorder working(options);
    const HotkeyOutcome done = working.hotkey(key, page(0, 0, 9));
    EXPECT_EQ(done.what, key == Hotkey::screenshot ? HotkeyOutcome::What::saved
                                                   : HotkeyOutcome::What::recordingStarted);
    EXPECT_EQ(done.problem, "");
    working.finish();
    ASSERT_EQ(names().size(), 1u);
    const std::string name = file(*names().begin());
    EXPECT_EQ(done.path, name);
    EXPECT_EQ(saved.str(), std::string("torvel: ") +
                               (key == Hotkey::screenshot ? "saved '" : "recorded '") + name +
                               "'\n");
    EXPECT_FALSE(working.failed());
    fs::remove(name);
  }
}

}  // namespace
}  // namespace torvel::platform
