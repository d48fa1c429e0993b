// SPDX-License-Identifier: MIT
// The output layer: what it replaces, what it writes through, and what it refuses.
#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "support/temporary_folder.h"

namespace torvel::platform {
namespace {

namespace fs = std::filesystem;

// Exercises the output layer on real files in a temporary folder: a path is checked or opened,
// text is written, and commit() publishes it or returns the problem. Most of the replacing tests
// run twice, since the temporary can be named or unnamed, and look at the folder's names()
// afterwards to see that nothing stayed behind. The switches for the kind of temporary and for
// failing writes are static, so they outlast a single OutputFile, and TearDown() puts them back
// for the next test. The later tests cover special files written through, refused paths and two
// outputs that are one file.
class OutputFileTest : public testing::TemporaryFolderTest {
 protected:
  void TearDown() override {
    // Runs also after a failed ASSERT has left the test early, so a forced temporary or a write
    // limit does not reach the next test.
    OutputFile::setForceNamedTemporary(false);
    OutputFile::setFailWritesAfter(std::nullopt);
    TemporaryFolderTest::TearDown();
  }
  // A missing file gives the same empty string as an empty one, so tests that care ask for
  // existence or names() too. On a FIFO this waits for a writer and reads until the last writer
  // has closed.
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // write() has no result to look at here; a failure on the way is expected to come back from
  // commit().
  static std::optional<std::string> write(const std::string& path, const std::string& text) {
    OutputFile out;
    if (auto problem = out.open(path)) return problem;
    out.write(text);
    return out.commit();
  }
};

TEST_F(OutputFileTest, ReplacesAFileWholeKeepingItsModeAndItsLinks) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    OutputFile::setForceNamedTemporary(named);
    // The second round makes the same links again, and create_symlink() throws if the name is
    // taken.
    makeEmpty();
    ASSERT_EQ(write(file("new.csv"), "new\n"), std::nullopt);
    EXPECT_EQ(slurp(file("new.csv")), "new\n");

    std::ofstream(file("private.csv")) << "old\n";
    // Read and write for the owner alone, so that a new file put in place with ordinary
    // permissions would be noticed.
    fs::permissions(file("private.csv"), fs::perms::owner_read | fs::perms::owner_write);
    // The targets are relative and so resolve from the link's own folder, not from the working
    // folder. The second one names a file that does not exist yet.
    fs::create_symlink("private.csv", file("link.csv"));
    fs::create_symlink("later.csv", file("dangling.csv"));
    ASSERT_EQ(write(file("link.csv"), "through the link\n"), std::nullopt);
    ASSERT_EQ(write(file("dangling.csv"), "at the link's end\n"), std::nullopt);

    EXPECT_TRUE(fs::is_symlink(file("link.csv")));
    EXPECT_TRUE(fs::is_symlink(file("dangling.csv")));
    EXPECT_EQ(slurp(file("private.csv")), "through the link\n");
    EXPECT_EQ(slurp(file("later.csv")), "at the link's end\n");
    EXPECT_EQ(fs::status(file("private.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The exact set shows both that later.csv was made at the dangling link's end and that no
    // temporary is left.
    EXPECT_EQ(names(), (std::set<std::string>{"new.csv", "private.csv", "link.csv", "dangling.csv",
                                              "later.csv"}));
  }
}

// A forked child has the open file as well (SDL's message box runs in one): whatever the child
// does with it, only the process that opened the file writes, publishes or removes it.
TEST_F(OutputFileTest, AChildProcessNeitherWritesNorPublishesTheFile) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    OutputFile::setForceNamedTemporary(named);
    makeEmpty();
    OutputFile out;
    ASSERT_EQ(out.open(file("t.csv")), std::nullopt);
    // Written before the fork, so parent and child both hold this text, and it must reach the file
    // just once.
    out.write("header\n");
    const pid_t child = ::fork();
    if (child == 0) {
      out.write("row\n");
      const bool flushed = out.flush();
      // commit() returns a problem or nothing, so having no value means that it succeeded. The
      // child reports 0 only if both calls were refused.
      const bool committed = !out.commit().has_value();
      ::_exit(flushed || committed ? 1 : 0);
    }
    // Matters if fork() fails: child is then -1, and waitpid() with no child to wait for returns
    // -1 as well, so the next line holds. A status of -1 is no normal exit, so the check after it
    // fails.
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child wrote the file";
    // The target's name must not appear before the parent's commit, whichever kind of temporary is
    // in use.
    EXPECT_FALSE(fs::exists(file("t.csv")));
    ASSERT_EQ(out.commit(), std::nullopt);
    EXPECT_EQ(slurp(file("t.csv")), "header\n");
    EXPECT_EQ(names(), std::set<std::string>{"t.csv"});
  }
}

// A name as long as the folder takes is written, its temporary's name shortened to fit; a
// path too long for the temporary's name is refused by the check before anything is written.
TEST_F(OutputFileTest, ALongNameIsWrittenOrRefusedBeforeTheRun) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    OutputFile::setForceNamedTemporary(named);
    for (const std::size_t length : {240, 250, 255}) {
      makeEmpty();
      const std::string name(length, 'n');
      ASSERT_TRUE(std::holds_alternative<OutputTarget>(checkOutput(file(name))));
      ASSERT_EQ(write(file(name), "row\n"), std::nullopt) << length;
      EXPECT_EQ(slurp(file(name)), "row\n");
      // The first write made a new file; this one replaces an existing file, which is a case of
      // its own.
      ASSERT_EQ(write(file(name), "again\n"), std::nullopt) << length;
      EXPECT_EQ(slurp(file(name)), "again\n");
      EXPECT_EQ(names(), std::set<std::string>{name});
    }
    // Folders deep enough that the name fits in a path and its temporary's does not.
    makeEmpty();
    // The loop below adds 201 characters at a time until fewer than 257 are left. With a PATH_MAX
    // of 4096 the folder's path ends between 3840 and 4040 characters, given a shorter start.
    std::string deep = dir.string();
    while (deep.size() + 256 < PATH_MAX) deep.append(1, '/').append(200, 'd');
    fs::create_directories(deep);
    std::string last = deep;
    // The whole path comes to PATH_MAX - 11 characters, 4085 of 4096 with the closing null still
    // to fit, so there is room for only 10 more. The name itself has at most 244 characters and is
    // within the limit of 255.
    last.append(1, '/').append(PATH_MAX - deep.size() - 12, 'n');
    const auto checked = checkOutput(last);
    ASSERT_TRUE(std::holds_alternative<std::string>(checked));
    EXPECT_NE(std::get<std::string>(checked).find("File name too long"), std::string::npos);
  }
}

TEST_F(OutputFileTest, AFailureLeavesTheOldFileAndNoTemporary) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    OutputFile::setForceNamedTemporary(named);
    std::ofstream(file("t.csv")) << "old\n";
    // Rows of 100 bytes reach this limit after 1000 of the 2000, so the failure comes in the
    // middle of the writing.
    OutputFile::setFailWritesAfter(100'000);
    OutputFile out;
    ASSERT_EQ(out.open(file("t.csv")), std::nullopt);
    const std::string row(99, 'x');
    for (int i = 0; i < 2000; ++i) out.write(row + "\n");
    // The failure must be known before commit(), so that a long run can stop early.
    EXPECT_TRUE(out.failed());
    const auto problem = out.commit();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, "cannot write '" + file("t.csv") + "': Input/output error");
    EXPECT_EQ(slurp(file("t.csv")), "old\n");
    EXPECT_EQ(names(), std::set<std::string>{"t.csv"});
    // Lifted before the next part, which must be about a file never committed and not about a
    // failed write.
    OutputFile::setFailWritesAfter(std::nullopt);

    // Abandoned on the way (an exception, the end of a run that failed): nothing is left.
    {
      // The end of the block destroys the object without a commit(), and that alone must remove
      // the temporary.
      OutputFile unfinished;
      ASSERT_EQ(unfinished.open(file("u.csv")), std::nullopt);
      unfinished.write("half");
    }
    EXPECT_EQ(names(), std::set<std::string>{"t.csv"});
  }
}

TEST_F(OutputFileTest, FifosSocketsAndDevicesAreWrittenThroughAndStayWhatTheyWere) {
  // A FIFO, read by a thread.
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  std::string fromFifo;
  // The reader needs its own thread because opening a FIFO waits for the other end.
  std::thread reader([&] { fromFifo = slurp(file("fifo")); });
  EXPECT_EQ(write(file("fifo"), "through the fifo\n"), std::nullopt);
  // The join comes first because the thread fills fromFifo. It also shows that write() closed the
  // FIFO, since the reader ends only at end of file.
  reader.join();
  EXPECT_EQ(fromFifo, "through the fifo\n");
  EXPECT_TRUE(fs::is_fifo(file("fifo")));

  // A listening socket.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = file("sock");
  // Strictly less, to leave room for the closing null copied below.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the thread does, so a connection made before accept() waits in the
  // queue and is not refused.
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string fromSocket;
  std::thread server([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    char buffer[256];
    ssize_t n;
    while ((n = ::read(peer, buffer, sizeof buffer)) > 0) fromSocket.append(buffer, n);
    ::close(peer);
  });
  EXPECT_EQ(write(socketPath, "through the socket\n"), std::nullopt);
  server.join();
  ::close(listener);
  EXPECT_EQ(fromSocket, "through the socket\n");
  EXPECT_TRUE(fs::is_socket(socketPath));

  // mknod() for a device needs privileges. The FIFO and socket checks above have already run by
  // then.
  if (::geteuid() != 0) GTEST_SKIP() << "private device nodes need root";
  // Private nodes of the null and the full device, never the machine's own.
  ASSERT_EQ(::mknod(file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod(file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  EXPECT_EQ(write(file("null"), "gone\n"), std::nullopt);
  // The full device takes the open and refuses the write, so the message must carry the write's
  // own error.
  EXPECT_EQ(write(file("full"), "no room\n"),
            "cannot write '" + file("full") + "': No space left on device");
  for (const char* name : {"null", "full"}) {
    EXPECT_TRUE(fs::is_character_file(file(name))) << name;
  }
}

TEST_F(OutputFileTest, PathsAreCheckedBeforeAnythingIsWritten) {
  std::ofstream(file("plain")) << "x";
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::string message;
  };
  // Builds the quoted path as the messages show it; the escaped case passes in the text already
  // escaped.
  const auto q = [](const std::string& name) { return std::string(1, '\'').append(name) + "'"; };
  const Case cases[] = {
      {"", "no file name given"},
      {file("folder"), q(file("folder")) + " is a directory"},
      {file("none/x.csv"), "cannot write " + q(file("none/x.csv")) + ": the folder " +
                               q(file("none")) + " does not exist"},
      {file("plain/x.csv"), "cannot write " + q(file("plain/x.csv")) + ": Not a directory"},
      {"/dev/fd/999", "cannot write '/dev/fd/999': descriptor 999 is not open"},
      // Names are quoted whole, with what a terminal would act on escaped.
      {file("none/\x1b[31mRED\n\rFAKE"), "cannot write " +
                                             q(file("none/\\x1b[31mRED\\n\\x0dFAKE")) +
                                             ": the folder " + q(file("none")) + " does not exist"},
  };
  for (const Case& c : cases) {
    const auto checked = checkOutput(c.path);
    ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.path;
    EXPECT_EQ(std::get<std::string>(checked), c.message);
  }
  // The check alone must leave no trace: neither a file nor the missing folder was made.
  EXPECT_EQ(names(), (std::set<std::string>{"plain", "folder"}));
}

TEST_F(OutputFileTest, TwoOutputsNamingOneFileAreFound) {
  std::ofstream(file("a.csv")) << "x";
  fs::create_symlink("a.csv", file("link.csv"));
  // A hard link has another name and no link to follow, so only the file's identity can show that
  // the two are one.
  fs::create_hard_link(file("a.csv"), file("hard.csv"));
  fs::create_directory(dir / "sub");
  // A refused path is recorded here, and std::get then throws, which ends the test.
  const auto target = [](const std::string& path) {
    auto checked = checkOutput(path);
    EXPECT_TRUE(std::holds_alternative<OutputTarget>(checked)) << path;
    return std::get<OutputTarget>(checked);
  };
  // The pair for new.png has no file yet to identify, so it must be matched by its folder and
  // name.
  const std::pair<std::string, std::string> same[] = {
      {file("a.csv"), file("link.csv")},
      {file("a.csv"), file("hard.csv")},
      {file("a.csv"), file("sub/../a.csv")},
      {file("new.png"), file("sub/../new.png")},
      {"-", "/dev/stdout"},
  };
  for (const auto& [first, second] : same) {
    // Named variables, because checkDistinct() is handed their addresses.
    const OutputTarget a = target(first), b = target(second);
    EXPECT_TRUE(checkDistinct({&a, &b}, {"--capture", "--trace"}).has_value())
        << first << " " << second;
  }
  const OutputTarget a = target(file("a.csv")), b = target(file("b.csv"));
  EXPECT_EQ(checkDistinct({&a, &b}, {"--capture", "--trace"}), std::nullopt);
  // Neither b.csv nor new.png is there: checking and comparing targets creates nothing.
  EXPECT_EQ(names(), (std::set<std::string>{"a.csv", "link.csv", "hard.csv", "sub"}));
}

}  // namespace
}  // namespace torvel::platform
