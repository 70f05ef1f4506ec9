// `tovri --agent-link-test` as the user runs it: outputs, exit codes, files left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "agents/link_self_test.hpp"
#include "child_process.hpp"
#include "json/json_value.hpp"
#include "platform/folders.hpp"
#include "platform/path_text.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using tovri::test::ChildOptions;
using tovri::test::run_child;

namespace {

const std::string EXE = TOVRI_EXE;

// The self-test's outputs, with the executable's path as link writes it into the JSON strings.
std::string expected_stdout() {
  // The expected output is read from a fixture in which each place for the executable's path is
  // the marker @EXE@.
  std::string text =
      tovri::test::read_file(fs::path(TOVRI_FIXTURES) / "linking" / "self-test.stdout");
  std::string exe;
  tovri::write_json_string(exe, fs::canonical(EXE).string());
  // The canonical path is escaped as a JSON string, and the first and last characters (the
  // string's quotes) are dropped, so backslashes and other escapes match what link prints inside
  // its own JSON strings.
  exe = exe.substr(1, exe.size() - 2);
  for (std::size_t at; (at = text.find("@EXE@")) != std::string::npos;) text.replace(at, 5, exe);
  return text;
}

ChildOptions link_test(std::vector<std::string> args) {
  ChildOptions o;
  o.args = {"--agent-link-test"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  // TOVRI_AGENT_HOME is left unset for the child, so only the folder argument decides where the
  // self-test works.
  o.env["TOVRI_AGENT_HOME"] = std::nullopt;
  o.input = "";
  return o;
}

TEST(LinkSelfTestProcess, PassesTwiceInARowOnANewFolder) {
  tovri::test::TempDir dir;  // under /tmp
  const std::string folder = (dir.path / "not-yet-made").string();
  // The self-test accepts only folders under the temporary folder, so this test relies on TempDir
  // being under /tmp.
  ASSERT_TRUE(folder.starts_with("/tmp/"));
  // The second run meets the files the first run left, and it must pass with the same output.
  for (int run = 0; run < 2; ++run) {
    // The arguments after the folder must change nothing, because the expected output is the same
    // with or without them.
    auto r = run_child(EXE, link_test({folder, "more", "ignored"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected_stdout()) << "run " << run;
  }
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    left.push_back(e.path().lexically_relative(folder).generic_string());
  }
  std::sort(left.begin(), left.end());
  // After two runs only settings.json, its backup and an empty .codex folder are left.
  EXPECT_EQ(left, (std::vector<std::string>{".claude", ".claude/settings.json",
                                            ".claude/settings.json.tovri-backup", ".codex"}));
  EXPECT_EQ(tovri::test::read_file(folder + "/.claude/settings.json"), tovri::SAMPLE_SETTINGS);
}

TEST(LinkSelfTestProcess, FoldersOutsideTheTemporaryFolderAreRefused) {
  // A folder of the test's own outside the temporary folder (the build tree), when it is so.
  const fs::path outside = fs::current_path() / "link-self-test-outside";
  const std::string temp = tovri::path_to_utf8(tovri::temp_dir());
  // When the build tree is itself under /tmp or the temporary folder, the cases with a folder
  // outside are skipped.
  const bool really_outside =
      !outside.string().starts_with("/tmp/") && !outside.string().starts_with(temp);
  if (really_outside) tovri::test::write_file(outside / "keep.txt", "keep");
  std::vector<std::vector<std::string>> refused = {
      {},        {""},          {"/home/nobody/Documents"}, {"/tmp"},
      {"/tmp/"}, {"/tmpfoo/x"}, {"/tmp/../home/nobody"}};
  if (really_outside) {
    refused.push_back({outside.string()});
    // This path starts with /tmp/ as text but leads back out through .. to the outside folder.
    refused.push_back({"/tmp/../" + outside.lexically_relative("/").string()});
  }
  for (const auto& args : refused) {
    const std::string shown = args.empty() ? "" : args[0];
    auto r = run_child(EXE, link_test(args));
    EXPECT_EQ(r.exit_code, 1) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // The refusal repeats the argument, or nothing when no argument was given.
    EXPECT_EQ(r.err, "임시 폴더만 쓴다: " + shown + "\n");
  }
  if (really_outside) {
    EXPECT_EQ(tovri::test::read_file(outside / "keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside / ".claude"));
    fs::remove_all(outside);
  }
}

TEST(LinkSelfTestProcess, LinksOnTheWayAreRefusedAndTheirTargetsSurvive) {
  // The sacrificial folder lies outside the temporary folder where the build tree does.
  tovri::test::TempDir dir;
  std::optional<tovri::test::TempDir> fallback;
  fs::path victim = fs::current_path() / "link-self-test-victim";
  // The victim goes into a TempDir of its own only when the build tree is under /tmp.
  if (victim.string().starts_with("/tmp/")) victim = fallback.emplace().path / "victim";
  tovri::test::write_file(victim / "Documents" / "thesis.txt", "chapter one");
  tovri::test::write_file(dir.path / "real" / "keep.txt", "keep");
  fs::create_directory_symlink(victim, dir.path / "lnk");
  // The target of inner is inside the temporary folder, but reaching it through a link is still
  // refused.
  fs::create_directory_symlink(dir.path / "real", dir.path / "inner");
  for (const fs::path& folder : {dir.path / "lnk" / "Documents", dir.path / "lnk",
                                 dir.path / "lnk" / "Documents" / "new", dir.path / "inner"}) {
    auto r = run_child(EXE, link_test({folder.string()}));
    EXPECT_EQ(r.exit_code, 1) << folder;
    EXPECT_EQ(r.out, "") << folder;
    EXPECT_EQ(r.err, "임시 폴더만 쓴다: " + folder.string() + "\n");
  }
  EXPECT_EQ(tovri::test::read_file(victim / "Documents" / "thesis.txt"), "chapter one");
  EXPECT_FALSE(fs::exists(victim / "Documents" / ".claude"));
  EXPECT_EQ(tovri::test::read_file(dir.path / "real" / "keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(dir.path / "real" / ".claude"));
  // A victim in the fallback TempDir is not removed here.
  if (!fallback) fs::remove_all(victim);
}

TEST(LinkSelfTestProcess, AFailureIsReportedWithExitCodeOne) {
  // The folder's parent is a file, so its .claude cannot be made: the system's error text.
  tovri::test::TempDir dir;
  tovri::test::write_file(dir.path / "file", "x");
  const std::string folder = (dir.path / "file" / "sub").string();
  auto r = run_child(EXE, link_test({folder}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The failure message carries the system's error text for a path through a file.
  EXPECT_EQ(r.err, "실패: Not a directory (os error 20)\n");
}

}  // namespace
