// SPDX-License-Identifier: MIT
// The key script parser: plain and named keys, numbered keys, waits, and the faults it names.
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace torvel::platform {
namespace {

Key code(std::uint8_t c) {
  return Key{c, 0};
}
// A zero first field marks a key without a character code. With 0 as the argument, code and scan
// build the same Key.
Key scan(std::uint8_t s) {
  return Key{0, s};
}

// Each script must give exactly the listed items in order, so an extra, lost or swapped item fails
// the row.
TEST(KeyScript, ParsesKeysBreaksAndWaits) {
  struct Row {
    // A view carries its own length, which lets the last row hold a single zero byte; a length
    // taken from the bare literal would be 0.
    std::string_view script;
    KeyScript expected;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {"1x X", {code('1'), code('x'), code(' '), code('X')}},
      {"{enter}{bs}{tab}{esc}", {code(13), code(8), code(9), code(27)}},
      {"{up}{down}{left}{right}", {scan(72), scan(80), scan(75), scan(77)}},
      {"{home}{end}{pgup}{pgdn}{ins}{del}",
       {scan(71), scan(79), scan(73), scan(81), scan(82), scan(83)}},
      {"{f1}{f10}{f11}{f12}", {scan(59), scan(68), scan(133), scan(134)}},
      {"{code 0}{code 255}{scan 0}{scan 255}", {code(0), code(255), scan(0), scan(255)}},
      {"{ctrl-break}", {CtrlBreak{}}},
      {"{wait 1}{wait 1000000000}", {Wait{1}, Wait{1000000000}}},
      {"a{wait 0}b", {code('a'), code('b')}},  // a wait of nothing is no item
      {"{{}", {code('{'), code('}')}},         // "{{" is a "{"; a plain "}" is a key
      {"{{enter}", {code('{'), code('e'), code('n'), code('t'), code('e'), code('r'), code('}')}},
      {"\xe9\x01", {code(0xe9), code(1)}},  // bytes are 8-bit codes
      {std::string_view("\0", 1), {code(0)}},
  };
  for (const Row& r : rows) {
    const auto parsed = parseKeyScript(r.script);
    // The message is fetched with std::get just when the assertion fails, which is when the
    // variant holds a string.
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed))
        << r.script << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<KeyScript>(parsed), r.expected) << r.script;
  }
}

// Positions count from 1 and point at the opening brace of the faulty item: in "ab{enter" that is
// 3. Names are matched by case, so {Enter} is unknown although {enter} is a key.
TEST(KeyScript, FaultsAreMessagesNamingTheirPosition) {
  struct Row {
    // Owned strings here, since the last row builds its script and message by joining pieces at
    // run time.
    std::string script;
    std::string message;
  };
  const Row rows[] = {
      {"ab{enter", "key script, position 3: \"{\" without a closing \"}\" (\"{{\" types a \"{\")"},
      {"{", "key script, position 1: \"{\" without a closing \"}\" (\"{{\" types a \"{\")"},
      {"x{Enter}", "key script, position 2: unknown key name {Enter}"},
      {"{}", "key script, position 1: unknown key name {}"},
      {"{f13}", "key script, position 1: unknown key name {f13}"},
      {"12{code 256}", "key script, position 3: {code 256} needs a whole number from 0 to 255"},
      {"{scan -1}", "key script, position 1: {scan -1} needs a whole number from 0 to 255"},
      {"{code }", "key script, position 1: {code } needs a whole number from 0 to 255"},
      {"{wait 1000000001}",
       "key script, position 1: {wait 1000000001} needs a whole number from 0 to 1000000000"},
      {"{wait 99999999999999999999}",
       "key script, position 1: {wait 99999999999999999999} needs a whole number from 0 to "
       "1000000000"},
      {"{wait 1.5}",
       "key script, position 1: {wait 1.5} needs a whole number from 0 to 1000000000"},
      // What was typed is shown safely: control characters escaped, a long name cut short.
      {"{\x1b[2J\n}", "key script, position 1: unknown key name {\\x1b[2J\\n}"},
      {"{" + std::string(100, 'a') + "}",
       "key script, position 1: unknown key name {" + std::string(39, 'a') + "..."},
  };
  for (const Row& r : rows) {
    const auto parsed = parseKeyScript(r.script);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << r.script;
    // The whole text is compared, so a change of wording in the parser must be made here too. In
    // the long-name row the brace and 39 letters, 40 characters, stay before the dots.
    EXPECT_EQ(std::get<std::string>(parsed), r.message);
  }
}

}  // namespace
}  // namespace torvel::platform

namespace torvel::platform {
namespace {

TEST(KeyScriptFile, IsReadWithItsLimitFromFilesFifosAndDevices) {
  // The process number keeps test runs going on at the same time out of each other's folder.
  const std::string dir = ::testing::TempDir() + "key_file_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  // A FIFO is read until its writer closes it, in pieces that come apart in time.
  const std::string fifo = dir + "/keys";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing waits until a reader opens it, so writing from this same thread
  // would block before readKeyScriptFile is reached.
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    // The flush sends the first piece before the pause, so the reader meets a gap in the middle
    // and must go on until the end of the input.
    out << "{enter}" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This piece goes out at the latest when the stream closes at the end of the lambda, which is
    // also what gives the reader its end of file.
    out << "{wait 5}";
  });
  std::string text;
  // EXPECT rather than ASSERT, so a failure still reaches the join below; destroying a thread that
  // was not joined ends the program.
  EXPECT_EQ(readKeyScriptFile(fifo, text), std::nullopt);
  writer.join();
  EXPECT_EQ(text, "{enter}{wait 5}");

  // Endless sources end as soon as they pass the limit; a directory says what it is.
  for (const char* endless : {"/dev/zero", "/dev/urandom"}) {
    std::string read;
    const auto problem = readKeyScriptFile(endless, read);
    ASSERT_TRUE(problem.has_value()) << endless;
    EXPECT_NE(problem->find("at most 4194304 bytes (4 MiB)"), std::string::npos) << *problem;
    // Even when the source is refused, the text handed back must not have grown past the limit.
    EXPECT_LE(read.size(), kMaxKeyScriptBytes);
  }
  std::string none;
  EXPECT_EQ(readKeyScriptFile(dir, none), "the key file '" + dir + "' is a directory");
  // The limit itself is allowed: 4194304 bytes pass and 4194305 are refused.
  EXPECT_EQ(checkKeyScriptSize(kMaxKeyScriptBytes), std::nullopt);
  EXPECT_TRUE(checkKeyScriptSize(kMaxKeyScriptBytes + 1).has_value());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvel::platform
