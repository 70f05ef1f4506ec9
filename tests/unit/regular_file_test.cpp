/*
 * Checks that read_regular_file gives a file's text only when the path is a regular file no larger
 * than the byte limit, and nothing for missing paths, folders, devices, a fifo or, under
 * Links::refuse, a symlink. Each case is also timed so that a read that blocks fails the test. A
 * second test opens a RegularFile and then shrinks the file under it, checking which reads of the
 * open file still succeed.
 */
#include <gtest/gtest.h>

#include <chrono>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/regular_file.hpp"
#include "test_support.hpp"

using tovri::Links;
using tovri::read_regular_file;
using tovri::test::TempDir;
using tovri::test::write_file;

namespace {

TEST(RegularFile, ReadsOnlyARegularFileWithinTheLimit) {
  TempDir dir;
  const auto file = dir.path / "f";
  write_file(file, "8080 token\n");
  std::filesystem::create_directory(dir.path / "folder");
  write_file(dir.path / "empty", "");

  struct Case {
    std::filesystem::path path;
    std::size_t max_bytes;
    Links links;
    std::optional<std::string> want;
  };
  // The limit is inclusive: the text is 11 bytes, so a limit of 11 reads it and 10 gives nullopt;
  // an empty file under a limit of 0 reads as an empty string.
  std::vector<Case> cases = {
      {file, 64, Links::refuse, "8080 token\n"},
      {file, 11, Links::refuse, "8080 token\n"},
      {file, 10, Links::refuse, std::nullopt},
      {dir.path / "empty", 0, Links::refuse, ""},
      {dir.path / "missing", 64, Links::follow, std::nullopt},
      {dir.path / "folder", 64, Links::follow, std::nullopt},
#ifdef _WIN32
      {"NUL", 64, Links::follow, std::nullopt},
#else
      {"/dev/zero", 64, Links::follow, std::nullopt},
      {"/dev/null", 64, Links::follow, std::nullopt},
#endif
  };
#ifndef _WIN32
  std::filesystem::create_symlink(file, dir.path / "link");
  std::filesystem::create_symlink("/dev/zero", dir.path / "zero");
  ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  cases.push_back({dir.path / "link", 64, Links::follow, "8080 token\n"});
  // Links::refuse turns down the link even though it points at a readable regular file, while
  // Links::follow through a link to /dev/zero still fails because the target is not regular.
  cases.push_back({dir.path / "link", 64, Links::refuse, std::nullopt});
  cases.push_back({dir.path / "zero", 64, Links::follow, std::nullopt});
  // No writer ever comes: it must not wait for one.
  cases.push_back({dir.path / "fifo", 64, Links::follow, std::nullopt});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(tovri::path_to_utf8(c.path) + " max " + std::to_string(c.max_bytes));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_regular_file(c.path, c.max_bytes, c.links), c.want);
    // One second is the bound that catches a read left waiting, as on a fifo with no writer or an
    // endless device.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
}

// A file can be cut short while it is read: what lies past its new end is not read as file bytes.
TEST(RegularFile, FileCutShortWhileRead) {
  TempDir dir;
  const auto path = dir.path / "t.jsonl";
  // The content spans more than three blocks of 65536 bytes and is opened with its full size as
  // the limit.
  const std::string content(3 * 65536 + 5, 'x');
  write_file(path, content);

  auto file = tovri::RegularFile::open(path, content.size(), Links::follow);
  ASSERT_TRUE(file);
  std::string head(5, '\0');
  // Cut to 100 bytes after opening: offset 0 still holds five bytes, but content.size() - 5 now
  // lies past the end, so read_at must return false.
  std::filesystem::resize_file(path, 100);
  EXPECT_TRUE(file->read_at(0, head.data(), head.size()));
  EXPECT_EQ(head, "xxxxx");
  EXPECT_FALSE(file->read_at(content.size() - 5, head.data(), head.size()));
}

}  // namespace
