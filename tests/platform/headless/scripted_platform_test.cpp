// SPDX-License-Identifier: MIT
// The headless platform: type-ahead up to a wait, waits used up by empty polls, the end of the
// run when the script is used up, Ctrl+Break, beeps and the capture at close.
#include "platform/headless/scripted_platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "output/png.h"

namespace torvel::platform {
namespace {

// Enter as a queued key: code 13 with scan 0. NotingDisplay also answers waitKey with it, so a
// test whose script holds no {enter} can tell a key of the display from one of the script.
constexpr Key kEnter{13, 0};

// Builds a platform without a display from script text. A text that does not parse first fails the
// expectation, which prints it, and then std::get throws, so the test stops instead of running
// some other script.
ScriptedPlatform scripted(std::string_view text,
                          std::optional<CaptureRequest> capture = std::nullopt) {
  auto parsed = parseKeyScript(text);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(std::holds_alternative<KeyScript>(parsed)) << text;
  return ScriptedPlatform(std::get<KeyScript>(std::move(parsed)), std::move(capture));
}

Key key(char c) {
  return Key{static_cast<std::uint8_t>(c), 0};
}

// A fresh directory for captures, removed with everything in it at the end of the test.
class CaptureDirectory {
 public:
  // Names the directory after the running test, so tests with different names do not share one.
  // Construct it inside a test body: outside a running test current_test_info() is null.
  CaptureDirectory()
      : path_(std::filesystem::path(::testing::TempDir()) /
              ("torvel-capture-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    // Clears what an interrupted run may have left, since the tests check that a file does not
    // exist yet.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~CaptureDirectory() { std::filesystem::remove_all(path_); }
  // Only joins the path and creates nothing. CaptureFailureIsKeptForTheCaller relies on that to
  // name a file in a directory that does not exist.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// With nothing behind it, {wait 3} gives two empty polls. The third uses up the wait, finds the
// script at its end and throws in the same call.
TEST(ScriptedPlatform, EnterThenWait3EndsAtTheThirdPoll) {
  ScriptedPlatform platform = scripted("{enter}{wait 3}");
  EXPECT_EQ(platform.waitKey(), kEnter);
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_FALSE(platform.ended());
  // Caught by hand instead of with EXPECT_THROW, because the status carried by the exception is
  // checked too.
  try {
    platform.pollKey();
    ADD_FAILURE() << "the run did not end";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_TRUE(platform.ended());
  // The end is lasting: once ended, a further poll and a further wait throw again instead of
  // reporting an empty queue.
  EXPECT_THROW(platform.pollKey(), SessionEnd);
  EXPECT_THROW(platform.waitKey(), SessionEnd);
}

TEST(ScriptedPlatform, KeysUpToTheNextWaitAreTypedAheadAtEachLook) {
  ScriptedPlatform platform = scripted("ab{wait 2}c");
  // Building the platform types nothing. The first poll types "a" and "b" together, returns "a"
  // and leaves one key queued.
  EXPECT_EQ(platform.queuedKeys(), 0u);
  EXPECT_EQ(platform.pollKey(), key('a'));
  EXPECT_EQ(platform.queuedKeys(), 1u);
  EXPECT_EQ(platform.pollKey(), key('b'));
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_EQ(platform.pollKey(), std::nullopt);  // uses up the wait; "c" is not typed yet
  EXPECT_EQ(platform.queuedKeys(), 0u);
  // The two empty polls used up {wait 2}, so this look types "c". It is the last item, and the
  // next poll therefore ends the run.
  EXPECT_EQ(platform.pollKey(), key('c'));
  EXPECT_THROW(platform.pollKey(), SessionEnd);
}

// Polls that return x, y and z leave the second {wait 1} untouched. That is why one more empty
// poll comes between z and w.
TEST(ScriptedPlatform, WaitCountsOnlyPollsThatFindTheQueueEmpty) {
  ScriptedPlatform platform = scripted("{wait 1}xyz{wait 1}w");
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_EQ(platform.pollKey(), key('x'));
  EXPECT_EQ(platform.pollKey(), key('y'));
  EXPECT_EQ(platform.pollKey(), key('z'));
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_EQ(platform.pollKey(), key('w'));
}

TEST(ScriptedPlatform, CtrlBreakSetsTheStopRequestWhenTypedAhead) {
  std::atomic<bool> stop{false};
  // The first look types up to {wait 1}: it queues x and performs the first Ctrl+Break. The second
  // Ctrl+Break lies behind the wait and happens only when y is typed.
  ScriptedPlatform platform = scripted("x{ctrl-break}{wait 1}y{ctrl-break}");
  platform.setStopFlag(&stop);
  EXPECT_FALSE(stop);
  EXPECT_EQ(platform.pollKey(), key('x'));  // never delivered as a key
  EXPECT_TRUE(stop);
  // The test lowers the flag itself, so finding it raised after y proves that the second
  // Ctrl+Break raised it again.
  stop = false;
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_FALSE(stop);
  EXPECT_EQ(platform.pollKey(), key('y'));
  EXPECT_TRUE(stop);
  EXPECT_THROW(platform.pollKey(), SessionEnd);
}

// waitKey does not count down a wait as pollKey does. It drops what is left of the wait and types
// on, so b arrives at once although {wait 5} stands before it.
TEST(ScriptedPlatform, LineInputEndsAPendingWaitAtOnce) {
  ScriptedPlatform fresh = scripted("a{wait 5}b");
  EXPECT_EQ(fresh.waitKey(), key('a'));
  EXPECT_EQ(fresh.waitKey(), key('b'));
  EXPECT_THROW(fresh.pollKey(), SessionEnd);

  // One poll has used one of the three. The line input drops the other two and returns x.
  ScriptedPlatform partlyUsed = scripted("{wait 3}x");
  EXPECT_EQ(partlyUsed.pollKey(), std::nullopt);
  EXPECT_EQ(partlyUsed.waitKey(), key('x'));

  // A single waitKey passes over both waits until it has a key to return, and the Ctrl+Break
  // between them still takes effect.
  ScriptedPlatform twoWaits = scripted("{wait 2}{ctrl-break}{wait 4}x");
  std::atomic<bool> stop{false};
  twoWaits.setStopFlag(&stop);
  EXPECT_EQ(twoWaits.waitKey(), key('x'));
  EXPECT_TRUE(stop);
}

TEST(ScriptedPlatform, ScriptUsedUpEndsTheRunAtTheNextLook) {
  // Even an empty script throws only at the first look, not while the platform is being built.
  EXPECT_THROW(scripted("").pollKey(), SessionEnd);
  EXPECT_THROW(scripted("").waitKey(), SessionEnd);
  // The line input skips all seven polls of the wait, finds no key behind it and ends the run.
  EXPECT_THROW(scripted("{wait 7}").waitKey(), SessionEnd);

  ScriptedPlatform platform = scripted("ab");
  EXPECT_EQ(platform.waitKey(), key('a'));
  EXPECT_EQ(platform.pollKey(), key('b'));
  // Handing out the last key does not end the run, so the program can still act on b. The run
  // counts as ended only after the next look has thrown.
  EXPECT_FALSE(platform.ended());
  EXPECT_THROW(platform.waitKey(), SessionEnd);
  EXPECT_TRUE(platform.ended());
}

TEST(ScriptedPlatform, DiscardKeysDropsOnlyTheKeysAlreadyTyped) {
  ScriptedPlatform platform = scripted("abc{wait 1}d");
  EXPECT_EQ(platform.pollKey(), key('a'));
  // Drops b and c, which were typed along with a. The script position stays where it is: {wait 1}
  // still costs one empty poll, and d still arrives after it.
  platform.discardKeys();
  EXPECT_EQ(platform.queuedKeys(), 0u);
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_EQ(platform.pollKey(), key('d'));
}

TEST(ScriptedPlatform, BeepsAreCounted) {
  ScriptedPlatform platform = scripted("");
  platform.beep();
  platform.beep();
  EXPECT_EQ(platform.beeps(), 2);
}

TEST(ScriptedPlatform, CaptureWritesTheRequestedPageAtClose) {
  const CaptureDirectory directory;
  auto pages = std::make_unique<PageSet>();
  pages->page[0].fill(3);
  pages->page[1].fill(5);
  // One odd pixel makes the page more than a flat colour, so a picture with shifted or swapped
  // rows and columns would not compare equal.
  pages->page[1].row(7)[9] = 12;
  // The pages differ and page 1 is the visible one, so the request for the visual page fails if
  // page 0 is written instead.
  pages->visual = 1;
  struct Row {
    CapturedPage page;
    // Index into PageSet::page of the page the file must hold. For the visual request it is 1,
    // following pages->visual.
    int expected;
  };
  for (const Row r :
       {Row{CapturedPage::page0, 0}, Row{CapturedPage::page1, 1}, Row{CapturedPage::visual, 1}}) {
    const std::string path = directory.file("page" + std::to_string(static_cast<int>(r.page)));
    ScriptedPlatform platform = scripted("", CaptureRequest{path, r.page});
    platform.open(*pages);
    // Opening must not write the file yet. The picture is taken at close, when the page has its
    // final contents.
    EXPECT_FALSE(std::filesystem::exists(path));
    platform.close();
    EXPECT_EQ(platform.captureError(), std::nullopt);
    std::string error;
    const std::optional<Page> written = readPagePng(path, &error);
    // ASSERT, because the next line reads the optional. The early return still removes the
    // directory through its destructor.
    ASSERT_TRUE(written.has_value()) << error;
    EXPECT_TRUE(*written == pages->page[static_cast<std::size_t>(r.expected)]);
  }
}

TEST(ScriptedPlatform, CaptureFailureIsKeptForTheCaller) {
  const CaptureDirectory directory;
  auto pages = std::make_unique<PageSet>();
  ScriptedPlatform platform =
      scripted("", CaptureRequest{directory.file("missing/dir/page.png"), CapturedPage::visual});
  // The missing directory shows up neither here nor as an exception from close(). The platform
  // still counts as closed, and the caller has to ask captureError().
  platform.open(*pages);
  platform.close();
  EXPECT_TRUE(platform.closed());
  EXPECT_TRUE(platform.captureError().has_value());
}

TEST(ScriptedPlatform, CaptureWithoutADisplayIsAnError) {
  const CaptureDirectory directory;
  ScriptedPlatform platform =
      scripted("", CaptureRequest{directory.file("page.png"), CapturedPage::visual});
  // Closed without a call to open(), so the platform was never given pages to capture. That is
  // reported as an error, and no file is left behind.
  platform.close();
  EXPECT_TRUE(platform.captureError().has_value());
  EXPECT_FALSE(std::filesystem::exists(directory.file("page.png")));
}

}  // namespace
}  // namespace torvel::platform

namespace torvel::platform {
namespace {

// A display that notes what it is asked to show.
class NotingDisplay final : public Platform {
 public:
  // The counter belongs to the test, because the display itself is moved into the platform and is
  // out of the test's reach afterwards. It must outlive the display.
  explicit NotingDisplay(int* stops) : stops_(stops) {}
  void open(const PageSet&) override {}
  std::optional<Key> pollKey() override { return std::nullopt; }
  Key waitKey() override { return kEnter; }
  void discardKeys() override {}
  void beep() override {}
  // Checks that both texts arrive unchanged. It answers startAgain, while the platform answers
  // quit by itself, so the returned choice also tells whether the display was asked.
  StopChoice showStop(std::string_view errorLine, std::string_view explanation) override {
    ++*stops_;
    EXPECT_EQ(errorLine, "Error 11  at pgm-ctr: 2106 ");
    EXPECT_EQ(explanation, "Division by zero.");
    return StopChoice::startAgain;
  }
  void close() override {}

 private:
  int* stops_;
};

// The error stop reaches a display whose person types the keys, never one a script types for.
TEST(ScriptedPlatform, ShowsTheStopOnTheDisplayOnlyWhenItsKeysDriveTheRun) {
  struct Case {
    const char* name;
    // Without a value there is no script, and the keys come from the display.
    std::optional<std::string_view> script;
    int shown;
    StopChoice choice;
  };
  const Case cases[] = {{"keys from the display", std::nullopt, 1, StopChoice::startAgain},
                        {"keys from a script", "{enter}{wait 2}", 0, StopChoice::quit}};
  for (const Case& c : cases) {
    int stops = 0;
    std::optional<KeyScript> script;
    if (c.script) script = std::get<KeyScript>(parseKeyScript(*c.script));
    ScriptedPlatform front(script, std::nullopt, std::make_unique<NotingDisplay>(&stops));
    EXPECT_EQ(front.showStop("Error 11  at pgm-ctr: 2106 ", "Division by zero."), c.choice)
        << c.name;
    EXPECT_EQ(stops, c.shown) << c.name;
  }
  ScriptedPlatform alone = scripted("");
  // Nothing to show it on: the run ends.
  EXPECT_EQ(alone.showStop("Error 11  at pgm-ctr: 2106 ", "Division by zero."), StopChoice::quit);
}

// A used-up script ends the run, or with a live end hands the keys and the error stop over to
// the display's person.
TEST(ScriptedPlatform, ALiveEndHandsTheKeysToTheDisplayOnceTheScriptIsUsedUp) {
  for (const ScriptEnd end : {ScriptEnd::stop, ScriptEnd::live}) {
    const bool live = end == ScriptEnd::live;
    SCOPED_TRACE(live ? "live" : "stop");
    int stops = 0;
    ScriptedPlatform front(std::get<KeyScript>(parseKeyScript("a{wait 2}")), std::nullopt,
                           std::make_unique<NotingDisplay>(&stops), end);
    EXPECT_EQ(front.pollKey(), (Key{'a', 0}));
    EXPECT_EQ(front.pollKey(), std::nullopt);  // the wait
    // One of the two polls of {wait 2} is still open, so the script drives the run. The stop is
    // answered with quit and not shown, even with a live end.
    EXPECT_EQ(front.showStop("Error 11  at pgm-ctr: 2106 ", "Division by zero."), StopChoice::quit);
    if (!live) {
      // This poll uses up the wait and with it the script. With ScriptEnd::stop that ends the run;
      // with ScriptEnd::live the same poll goes to the display instead.
      EXPECT_THROW(front.pollKey(), SessionEnd);
      continue;
    }
    EXPECT_EQ(front.pollKey(), std::nullopt);  // the display's, from now on
    EXPECT_EQ(front.waitKey(), kEnter);
    EXPECT_FALSE(front.ended());
    EXPECT_EQ(front.showStop("Error 11  at pgm-ctr: 2106 ", "Division by zero."),
              StopChoice::startAgain);
    // Two stops were raised but only the second, after the handover, reached the display.
    EXPECT_EQ(stops, 1);
  }
}

}  // namespace
}  // namespace torvel::platform
