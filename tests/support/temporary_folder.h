// SPDX-License-Identifier: MIT
// A test's own folder for the files it writes: under the test program's temporary folder, named
// for the test and the process, empty at the start of each test and removed with everything in
// it at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace torvel::testing {

class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("torvel_") + test->test_suite_name() + "_" + test->name() + "_" +
                       std::to_string(::getpid());
    std::replace(name.begin(), name.end(), '/', '_');
    dir = std::filesystem::path(::testing::TempDir()) / name;
    makeEmpty();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Empties the folder again, for a test that runs several cases in it.
  void makeEmpty() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  // The path of `name` in the folder.
  std::string file(const std::string& name) const { return (dir / name).string(); }
  // The names the folder holds.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      out.insert(entry.path().filename().string());
    return out;
  }

  std::filesystem::path dir;
};

}  // namespace torvel::testing
