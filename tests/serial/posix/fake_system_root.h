// A fake root with sys/class/tty and dev/pts below it, in a fresh temporary folder removed at the
// end: the port listing and the port details are read from it, never from the machine's own
// trees, whose ttyS nodes may be its console.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class FakeSystemRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "veska-root-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    root_ = buf.data();
    std::filesystem::create_directories(Sys() / "class" / "tty");
    std::filesystem::create_directories(Dev() / "pts");
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path Sys() const { return root_ / "sys"; }
  std::filesystem::path Dev() const { return root_ / "dev"; }
  std::string DevPath(const std::string& name) const { return (Dev() / name).string(); }

  std::filesystem::path root_;
};
