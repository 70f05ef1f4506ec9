// Hook linking on real files in a temporary agent home: exact bytes after link and
// unlink, backups, errors, and the files beside a configuration file.
#include <gtest/gtest.h>

#include <filesystem>

#include "agents/agent_files.hpp"
#include "agents/hook_linking.hpp"
#include "json/json_value.hpp"
#include "platform/folders.hpp"
#include "platform/path_text.hpp"
#include "test_support.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using tovri::AGENTS;
using tovri::test::read_file;
using tovri::test::write_file;

namespace {

// Their config_path values are relative to the agent home; files() shows them as
// .claude/settings.json and .codex/hooks.json.
const tovri::AgentSpec& CLAUDE = AGENTS[0];
const tovri::AgentSpec& CODEX = AGENTS[1];

// The path the fixtures' own entries carry: a Windows path with a space.
constexpr std::string_view EXE = "C:\\Program Files\\Pet\\pet.exe";

// Reads a file from TOVRI_FIXTURES/linking. A missing fixture fails through EXPECT_TRUE and then
// reads as empty text, so the comparison that follows fails too.
std::string fixture(const std::string& name) {
  const auto path = fs::path(TOVRI_FIXTURES) / "linking" / name;
  EXPECT_TRUE(fs::exists(path)) << path;
  return read_file(path);
}

// A temporary folder as TOVRI_AGENT_HOME.
struct AgentHome {
  // Same order as in any AgentHome: the folder exists before the variable names it and outlives
  // the variable's restoring.
  tovri::test::TempDir dir;
  tovri::test::ScopedEnv env{"TOVRI_AGENT_HOME", tovri::path_to_utf8(dir.path).c_str()};

  // path_from_utf8 turns the agent's UTF-8 relative path into a native one before it is joined to
  // the home.
  fs::path config(const tovri::AgentSpec& a) const {
    return dir.path / tovri::path_from_utf8(a.config_path);
  }
  // Appends to the whole file name instead of replacing the extension: settings.json becomes
  // settings.json.tovri-backup.
  fs::path backup(const tovri::AgentSpec& a) const {
    auto p = config(a);
    p += ".tovri-backup";
    return p;
  }
  // Every file under the home, as paths relative to it.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    // Folders are left out, so an empty .claude folder shows as no files at all.
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
      // generic_string gives forward slashes on every platform, so the expected lists hold on
      // Windows too.
      if (!e.is_directory()) out.push_back(e.path().lexically_relative(dir.path).generic_string());
    }
    // Sorted because directory iteration order is unspecified.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Unlike outcome, a failure gets an "error: " prefix, so an unexpected error shows its text in the
// failed assertion.
std::string ok(const tovri::Status& r) { return r ? "ok" : "error: " + r.error(); }

// Linking into an empty home creates both folders and both files. There is no backup because no
// file existed before.
TEST(Linking, MissingFileAndFolderAreCreatedWithoutBackup) {
  AgentHome home;
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
  EXPECT_EQ(read_file(home.config(CODEX)), fixture("codex-new.linked.json"));
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  EXPECT_EQ(read_file(home.config(CLAUDE)), fixture("claude-new.linked.json"));
  EXPECT_EQ(home.files(), (std::vector<std::string>{".claude/settings.json", ".codex/hooks.json"}));
}

TEST(Linking, LinkingTwiceGivesTheSameBytesAndNoSecondBackup) {
  // codex-no-hooks holds no own entries, while claude-foreign already has hand-written ones; the
  // agent is picked by the name's prefix.
  for (const char* name : {"codex-no-hooks", "claude-foreign"}) {
    AgentHome home;
    const auto& agent = std::string(name).starts_with("codex") ? CODEX : CLAUDE;
    const std::string original = fixture(std::string(name) + ".json");
    write_file(home.config(agent), original);
    ASSERT_EQ(ok(tovri::link_agent_hooks(agent, EXE)), "ok");
    const std::string once = read_file(home.config(agent));
    EXPECT_EQ(once, fixture(std::string(name) + ".linked.json"));
    // The second link must reproduce the first link's bytes exactly.
    ASSERT_EQ(ok(tovri::link_agent_hooks(agent, EXE)), "ok");
    EXPECT_EQ(read_file(home.config(agent)), once) << name;
    // The file that mentions the hook already (hand-written entries) gets no backup at all.
    const bool mentions = agent.id == "claude";
    // The backup exists exactly when the original held no own entries. When it does exist, it
    // holds the text from before the first link.
    ASSERT_EQ(fs::exists(home.backup(agent)), !mentions) << name;
    if (!mentions) EXPECT_EQ(read_file(home.backup(agent)), original);  // not the linked file
  }
}

TEST(Linking, ForeignContentStaysAndUnlinkTakesOnlyOwnEntries) {
  AgentHome home;
  write_file(home.config(CLAUDE), fixture("claude-foreign.json"));
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  // Unlink removes every own entry of the agent, including those written by hand before the link.
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  // The hand-written own entries went with the link; the Codex entry and everything foreign stay.
  EXPECT_EQ(read_file(home.config(CLAUDE)), fixture("claude-foreign.unlinked.json"));
  // Unlinking again finds nothing of its own: the file is not touched.
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  EXPECT_EQ(read_file(home.config(CLAUDE)), fixture("claude-foreign.unlinked.json"));
}

TEST(Linking, NewHooksKeyGoesLastAndNoFinalLineFeedStaysSo) {
  AgentHome home;
  // This fixture has no hooks key and no final line feed; the linked fixture shows hooks added as
  // the last key.
  write_file(home.config(CODEX), fixture("codex-no-hooks.json"));
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
  EXPECT_EQ(read_file(home.config(CODEX)), fixture("codex-no-hooks.linked.json"));
  // The unlinked text is re-laid out by the writer (two-space indent), yet the number keeps its
  // written form -0.50 instead of being reformatted.
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CODEX)), "ok");
  // Back to the document, in the writer's layout, still without a final line feed.
  EXPECT_EQ(read_file(home.config(CODEX)),
            "{\n  \"model\": \"o3\",\n  \"approval\": {\n    \"mode\": \"auto\"\n  },\n  \"n\": "
            "-0.50\n}");
}

TEST(Linking, UnlinkingOneAgentLeavesTheOthersEntries) {
  AgentHome home;
  // The same mixed file is written at each agent's path, and each unlink takes only its own
  // agent's entries.
  const std::string both = fixture("mixed-owners.json");
  write_file(home.config(CLAUDE), both);
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  EXPECT_EQ(read_file(home.config(CLAUDE)), fixture("mixed-owners.without-claude.json"));

  write_file(home.config(CODEX), both);
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CODEX)), "ok");
  EXPECT_EQ(read_file(home.config(CODEX)), fixture("mixed-owners.without-codex.json"));
}

TEST(Linking, BlankFileIsAnEmptyObjectAndIsBackedUp) {
  AgentHome home;
  const std::string blank = "  \n\t\n";
  // Whitespace only: linking treats it as {} and gives the same bytes as linking into a missing
  // file. It is still backed up, because a file was there.
  write_file(home.config(CODEX), blank);
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
  EXPECT_EQ(read_file(home.config(CODEX)), fixture("codex-new.linked.json"));
  EXPECT_EQ(read_file(home.backup(CODEX)), blank);
}

TEST(Linking, ErrorsLeaveTheFileAsItWas) {
  struct Case {
    std::string text;
    std::string error;
    bool backed_up;
  };
  // The first three fail on the document's shape after the backup was written. The last two fail
  // while reading or parsing, before it.
  const Case cases[] = {
      {"[1, 2]\n", ".codex/hooks.json 이 객체가 아니다", true},
      {"{\"hooks\": []}", ".codex/hooks.json 의 hooks 가 객체가 아니다", true},
      {"{\"hooks\": {\"Stop\": {}}}", "hooks.Stop 가 배열이 아니다", true},
      {"{\"a\" 1}", "5번째 글자에서 ':' 를 기대했다", false},
      {"{\"a\": \"\xFF\"}", "stream did not contain valid UTF-8", false},
  };
  for (const auto& c : cases) {
    AgentHome home;
    write_file(home.config(CODEX), c.text);
    EXPECT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "error: " + c.error) << c.text;
    // Whatever the error, the configuration keeps its exact bytes.
    EXPECT_EQ(read_file(home.config(CODEX)), c.text);
    EXPECT_EQ(fs::exists(home.backup(CODEX)), c.backed_up) << c.text;
    if (c.backed_up) EXPECT_EQ(read_file(home.backup(CODEX)), c.text);
  }
}

TEST(Linking, FinalLineFeedIsKeptOrLeftOut) {
  // A final line feed carries through link and unlink: present in the original means present in
  // both results, and absent means absent.
  for (const std::string end : {"", "\n"}) {
    AgentHome home;
    write_file(home.config(CODEX), "{\"x\": 1}" + end);
    ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
    const std::string linked = read_file(home.config(CODEX));
    EXPECT_EQ(linked.back() == '\n', end == "\n");
    ASSERT_EQ(ok(tovri::unlink_agent_hooks(CODEX)), "ok");
    // The writer's layout of the original: {"x": 1} becomes an object spread over three lines,
    // followed by the original's ending.
    EXPECT_EQ(read_file(home.config(CODEX)), "{\n  \"x\": 1\n}" + end);
  }
}

TEST(Unlinking, MissingFileSucceedsAndCreatesNothing) {
  AgentHome home;
  // Unlinking with no file is a success and creates neither file nor folder.
  EXPECT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  EXPECT_TRUE(home.files().empty());
  EXPECT_FALSE(fs::exists(home.dir.path / ".claude"));
}

TEST(Unlinking, BlankFileIsAnError) {
  AgentHome home;
  write_file(home.config(CLAUDE), " \n");
  // Unlike linking, unlinking treats a whitespace-only file as truncated JSON and reports it.
  EXPECT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "error: JSON 이 중간에 끝났다");
  EXPECT_EQ(read_file(home.config(CLAUDE)), " \n");
}

TEST(Unlinking, FileWithoutOwnEntriesIsNotTouched) {
  // None holds a claude own entry. The first mentions only codex, and the second is a top-level
  // array, which unlink accepts where link refuses. So nothing is written, the CRLF ending stays,
  // and no backup appears.
  for (const std::string text :
       {std::string("{ \"hooks\":{\"Stop\":[ {\"hooks\":[{\"command\":\"--tovri-hook "
                    "codex\"}]}]},\"n\":1.0 }"),
        std::string("[\"--tovri-hook claude\"]\r\n"),
        std::string("{\"hooks\": {\"Stop\": [], \"X\": [{\"hooks\": []}]}}")}) {
    AgentHome home;
    write_file(home.config(CLAUDE), text);
    EXPECT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
    EXPECT_EQ(read_file(home.config(CLAUDE)), text);
    EXPECT_EQ(home.files(), (std::vector<std::string>{".claude/settings.json"}));
  }
}

TEST(Unlinking, FileThatLinkCreatedIsDeleted) {
  AgentHome home;
  // A file that link created from nothing is removed again by unlink.
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  EXPECT_TRUE(home.files().empty());
  EXPECT_TRUE(fs::is_directory(home.dir.path / ".claude"));  // the folder stays
}

TEST(Unlinking, FileThatWasAnEmptyObjectBecomesOneAgain) {
  // Three spellings of an empty object. Link and unlink leave "{}" with a final line feed only if
  // the original had one, so " { } \n" becomes "{}\n". The backup keeps the original spelling.
  for (const std::string text : {"{}", "{}\n", " { } \n"}) {
    AgentHome home;
    write_file(home.config(CODEX), text);
    ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
    ASSERT_EQ(ok(tovri::unlink_agent_hooks(CODEX)), "ok");
    EXPECT_EQ(read_file(home.config(CODEX)), text.back() == '\n' ? "{}\n" : "{}");
    EXPECT_EQ(read_file(home.backup(CODEX)), text);
  }
}

TEST(Linking, EntriesOfAnOlderExecutableAreReplaced) {
  AgentHome home;
  // The first link creates the file without a backup. The second finds own entries under another
  // path, replaces them and makes no backup.
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, "/old/place/tovri")), "ok");
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
  EXPECT_EQ(read_file(home.config(CODEX)), fixture("codex-new.linked.json"));
  EXPECT_FALSE(fs::exists(home.backup(CODEX)));
}

TEST(Linking, TheRunningExecutableIsWhatLinkWrites) {
  AgentHome home;
  const std::string exe = tovri::current_exe_text();
  ASSERT_FALSE(exe.empty());
  // With no path given, link writes the running executable from current_exe_text, and only for the
  // agent asked.
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE)), "ok");
  EXPECT_TRUE(tovri::agent_is_linked(CLAUDE));
  EXPECT_FALSE(tovri::agent_is_linked(CODEX));
  std::string quoted;
  // The command value is JSON-quoted and, in the pretty layout, followed by a comma and line feed
  // because the args key follows it.
  tovri::write_json_string(quoted, exe);
  EXPECT_NE(read_file(home.config(CLAUDE)).find("\"command\": " + quoted + ",\n"),
            std::string::npos);
}

TEST(Linking, EveryPathIsInsideTheAgentHome) {
  AgentHome home;
  // The home plus one native separator: make_preferred turns "/" into a backslash on Windows.
  const std::string base =
      tovri::path_to_utf8(home.dir.path) + tovri::path_to_utf8(fs::path("/").make_preferred());
  EXPECT_EQ(tovri::path_to_utf8(tovri::agent_config_path(".claude/settings.json")),
            base + ".claude/settings.json");
  EXPECT_EQ(tovri::path_to_utf8(tovri::backup_path(".codex/hooks.json")),
            base + ".codex/hooks.json.tovri-backup");
  // The temporary name replaces the extension: hooks.json gives hooks.tovri-tmp, beside the file.
  EXPECT_EQ(tovri::temporary_path(tovri::agent_config_path(".codex/hooks.json")),
            home.dir.path / ".codex/hooks.tovri-tmp");
  // The existing claude file gets a backup; the codex file is created fresh and gets none.
  write_file(home.config(CLAUDE), "{}\n");
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
  EXPECT_EQ(home.files(),
            (std::vector<std::string>{".claude/settings.json", ".claude/settings.json.tovri-backup",
                                      ".codex/hooks.json"}));
}

TEST(AgentFiles, ConfigPathFollowsTheHomeVariable) {
  {
    // An empty home variable adds nothing, so the relative path comes back unchanged.
    tovri::test::ScopedEnv empty("TOVRI_AGENT_HOME", "");
    EXPECT_EQ(tovri::agent_config_path(".codex/hooks.json"), fs::path(".codex/hooks.json"));
  }
  {
    // Unset, the path falls back to profile_dir and is absolute.
    tovri::test::ScopedEnv unset("TOVRI_AGENT_HOME", nullptr);
    const fs::path profile = tovri::agent_config_path(".claude/settings.json");
    EXPECT_TRUE(profile.is_absolute()) << profile;
    EXPECT_EQ(profile, tovri::profile_dir() / ".claude/settings.json");
    EXPECT_FALSE(tovri::profile_dir().empty());
  }
}

TEST(AgentFiles, TemporaryNameReplacesTheExtension) {
  // These follow std::filesystem extension rules. A leading-dot name like .hooks has no extension,
  // so the suffix is appended. Only the last extension goes (x.tar.gz gives x.tar.tovri-tmp), and
  // a bare trailing dot counts as the extension.
  const std::pair<const char*, const char*> cases[] = {
      {"a/settings.json", "a/settings.tovri-tmp"}, {"a/hooks", "a/hooks.tovri-tmp"},
      {"a/.hooks", "a/.hooks.tovri-tmp"},          {"a/.hooks.json", "a/.hooks.tovri-tmp"},
      {"a/x.tar.gz", "a/x.tar.tovri-tmp"},         {"a/x.", "a/x.tovri-tmp"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tovri::temporary_path(in), fs::path(out)) << in;
}

TEST(AgentFiles, ErrorTexts) {
  using tovri::test::outcome;
  // os_failure appends " (os error N)" to the text and keeps N in os_code. Status hands the same
  // code back through failure().
  const tovri::Error missing_file = tovri::os_failure(2, "No such file or directory");
  EXPECT_EQ(missing_file.text, "No such file or directory (os error 2)");
  EXPECT_EQ(missing_file.os_code, 2);
  EXPECT_EQ(tovri::Status(missing_file).failure().os_code, 2);  // kept through a result
  tovri::test::TempDir dir;
  auto missing = tovri::read_text_file(dir.path / "missing.json");
  ASSERT_FALSE(missing.ok());
  const std::string text = missing.error();
#ifdef _WIN32
  // On Windows the system's message text differs, so only the suffix is checked.
  EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
#else
  EXPECT_EQ(text, "No such file or directory (os error 2)");
#endif
  // Some message must come before the suffix.
  EXPECT_GT(text.size(), std::string(" (os error 2)").size());
}

// The backup goes through its own temporary file like every other write: a leftover torn copy
// is never taken for the backup, and a copy that cannot be made leaves the earlier backup whole.
TEST(Linking, TheBackupIsWrittenThroughItsTemporaryFile) {
  const std::string original = "{\"model\": \"opus\"}\n";
  // The backup's own temporary file: temporary_path of settings.json.tovri-backup replaces its
  // extension, giving settings.json.tovri-tmp.
  auto temp_of = [](const AgentHome& home) {
    auto p = home.config(CLAUDE);
    p.replace_filename("settings.json.tovri-tmp");
    return p;
  };
  {
    AgentHome home;
    write_file(home.config(CLAUDE), original);
    write_file(home.backup(CLAUDE), "an earlier backup");
    // The torn leftover is overwritten rather than taken as the backup. The file list after
    // linking shows that no temporary file remains.
    write_file(temp_of(home), "{\"model\": \"op");  // a copy cut off by a crash
    ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
    EXPECT_EQ(read_file(home.backup(CLAUDE)), original);
    EXPECT_EQ(home.files(), (std::vector<std::string>{".claude/settings.json",
                                                      ".claude/settings.json.tovri-backup"}));
  }
  {
    AgentHome home;
    write_file(home.config(CLAUDE), original);
    write_file(home.backup(CLAUDE), "an earlier backup");
    // A file inside it turns the temporary name into a folder, so creating the temporary file
    // fails with an OS error.
    write_file(temp_of(home) / "in the way", "");  // the temporary name cannot be written
    auto r = tovri::link_agent_hooks(CLAUDE, EXE);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
    // The earlier backup stays whole and the configuration is never written.
    EXPECT_EQ(read_file(home.backup(CLAUDE)), "an earlier backup");
    EXPECT_EQ(read_file(home.config(CLAUDE)), original);
  }
}

TEST(Linking, AFolderInPlaceOfTheFileIsAReadError) {
  AgentHome home;
  // A folder at the configuration path itself.
  fs::create_directories(home.config(CODEX));
  auto r = tovri::link_agent_hooks(CODEX, EXE);
  ASSERT_FALSE(r.ok());
  // Linux opens the folder and finds it is none; Windows refuses to open it.
  EXPECT_TRUE(r.error() == "not a regular file" ||
              r.error().find(" (os error ") != std::string::npos)
      << r.error();
  // The folder is left where it was.
  EXPECT_TRUE(fs::is_directory(home.config(CODEX)));
}

#ifndef _WIN32
TEST(Linking, ALinkedConfigurationStaysALink) {
  AgentHome home;
  const fs::path real = home.dir.path / "dotfiles" / "claude.json";
  write_file(real, "{\"model\": \"opus\"}\n");
  fs::create_directories(home.config(CLAUDE).parent_path());
  fs::create_symlink(real, home.config(CLAUDE));
  // Link writes through the symbolic link into its target, leaving the link in place.
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  EXPECT_TRUE(fs::is_symlink(home.config(CLAUDE)));
  EXPECT_TRUE(tovri::agent_is_linked(CLAUDE));
  EXPECT_NE(read_file(real).find("--tovri-hook"), std::string::npos);
  // The backup is a regular file holding the target's text, not a second link.
  EXPECT_EQ(read_file(home.backup(CLAUDE)), "{\"model\": \"opus\"}\n");
  EXPECT_FALSE(fs::is_symlink(home.backup(CLAUDE)));
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  EXPECT_TRUE(fs::is_symlink(home.config(CLAUDE)));
  // Unlink rewrites the target in the writer's layout: {"model": "opus"} spread over three lines,
  // final line feed kept.
  EXPECT_EQ(read_file(real), "{\n  \"model\": \"opus\"\n}\n");
  EXPECT_EQ(home.files(),
            (std::vector<std::string>{".claude/settings.json", ".claude/settings.json.tovri-backup",
                                      "dotfiles/claude.json"}));
}

TEST(Linking, PermissionBitsAreKept) {
  AgentHome home;
  write_file(home.config(CLAUDE), "{\"token\": \"secret\"}\n");
  // 0640 before linking: the rewritten file and its backup both get the same bits.
  ASSERT_EQ(::chmod(home.config(CLAUDE).c_str(), 0640), 0);
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  const auto mode = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(home.config(CLAUDE)), 0640u);
  EXPECT_EQ(mode(home.backup(CLAUDE)), 0640u);
  // Changed to 0600 before unlinking, and unlink keeps 0600, so each write copies the mode the
  // file has at that moment.
  ASSERT_EQ(::chmod(home.config(CLAUDE).c_str(), 0600), 0);
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  EXPECT_EQ(mode(home.config(CLAUDE)), 0600u);
}
#else
TEST(Linking, FileAttributesAreKept) {
  AgentHome home;
  write_file(home.config(CLAUDE), "{}\n");
  ASSERT_TRUE(SetFileAttributesW(home.config(CLAUDE).c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  // The hidden attribute survives link and unlink, and unlink brings the "{}\n" text back exactly.
  EXPECT_TRUE(GetFileAttributesW(home.config(CLAUDE).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(ok(tovri::unlink_agent_hooks(CLAUDE)), "ok");
  EXPECT_TRUE(GetFileAttributesW(home.config(CLAUDE).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(read_file(home.config(CLAUDE)), "{}\n");
}
#endif

}  // namespace

// What each group of an event holds, in order: "pet <argument>" for an own entry (with the path
// it runs), else the entry's command.
std::vector<std::string> event_groups(const std::string& text, std::string_view event) {
  // A parse failure fails the test through EXPECT_NE and yields an empty list. A missing hooks key
  // or event also yields an empty list.
  auto parsed = tovri::parse_document(text);
  const auto* document = parsed ? &parsed.value() : nullptr;
  EXPECT_NE(document, nullptr);
  std::vector<std::string> out;
  const auto* hooks = document ? tovri::object_get(*document, "hooks") : nullptr;
  const auto* groups = hooks ? tovri::object_get(*hooks, event) : nullptr;
  if (groups == nullptr) return out;
  // One string per group, the commands of its entries joined with " + ", in file order.
  for (const auto& group : groups->elements) {
    std::string line;
    for (const auto& entry : tovri::object_get(group, "hooks")->elements) {
      const auto& command = tovri::object_get(entry, "command")->text;
      line += (line.empty() ? "" : " + ") + command;
    }
    out.push_back(line);
  }
  return out;
}

// Codex keys the trust of a hook by event, group position and hash: a relink that moved the
// pet's group would shift the user's groups behind it and leave them untrusted.
TEST(Linking, RelinkingReplacesThePetsEntriesWhereTheyStand) {
  AgentHome home;
  // group builds one group with a single command entry. pet builds an own entry in the
  // single-command form under an old path. event writes a key whose groups are joined by ", ".
  auto group = [](const std::string& command) {
    return R"({"hooks": [{"type": "command", "command": ")" + command + R"("}]})";
  };
  auto pet = [&](const char* arg) {
    return group(std::string("/old/tovri --tovri-hook codex ") + arg);
  };
  auto event = [](const char* name, const std::vector<std::string>& groups) {
    std::string out = std::string("\"") + name + "\": [";
    for (const auto& g : groups) out += (out.back() == '[' ? "" : ", ") + g;
    return out + "]";
  };
  // Linked with an older table (no PreModelRequest, PostModelRequest or SessionEnd), the user's
  // hooks around.
  write_file(home.config(CODEX),
             "{\"hooks\": {" +
                 event("UserPromptSubmit", {group("mine-1"), pet("start"), group("mine-2")}) +
                 ", " + event("Stop", {pet("stop"), group("mine-3")}) + ", " +
                 event("SessionEnd", {group("mine-4")}) + ", " +
                 event("PermissionRequest", {pet("permission")}) + ", " +
                 event("Interrupt", {pet("interrupt"), pet("interrupt")}) + "}}");
  // Outdated on two counts: the old path, and events the current table has that the file lacks.
  ASSERT_TRUE(tovri::link_outdated(read_file(home.config(CODEX)), CODEX, EXE));
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
  const std::string text = read_file(home.config(CODEX));
  // EXE contains a space, so the rewritten command quotes it: "C:\Program Files\Pet\pet.exe"
  // --tovri-hook codex <argument>.
  const std::string now = "\"" + std::string(EXE) + "\" --tovri-hook codex ";
  // The own group keeps its place between mine-1 and mine-2.
  EXPECT_EQ(event_groups(text, "UserPromptSubmit"),
            (std::vector<std::string>{"mine-1", now + "start", "mine-2"}));
  EXPECT_EQ(event_groups(text, "Stop"), (std::vector<std::string>{now + "stop", "mine-3"}));
  // An event that held only the user's group gets the own group appended after it.
  EXPECT_EQ(event_groups(text, "SessionEnd"), (std::vector<std::string>{"mine-4", now + "end"}));
  // A second own group of one event goes; a missing event comes last.
  EXPECT_EQ(event_groups(text, "Interrupt"), (std::vector<std::string>{now + "interrupt"}));
  EXPECT_EQ(event_groups(text, "PreModelRequest"), (std::vector<std::string>{now + "request"}));
  EXPECT_EQ(event_groups(text, "PostModelRequest"), (std::vector<std::string>{now + "model"}));
  // After relinking, the same path and table no longer count as outdated.
  EXPECT_FALSE(tovri::link_outdated(text, CODEX, EXE));
  // Linked again with nothing changed: the same bytes.
  ASSERT_EQ(ok(tovri::link_agent_hooks(CODEX, EXE)), "ok");
  EXPECT_EQ(read_file(home.config(CODEX)), text);
}

TEST(Linking, OutdatedLinks) {
  AgentHome home;
  ASSERT_EQ(ok(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  const std::string current = read_file(home.config(CLAUDE));
  std::string without_end = current;
  // The same file as an older table left it: without the SessionEnd event.
  {
    // Removes SessionEnd through object_set with nullopt and writes the document again at indent
    // 0.
    auto parsed = tovri::parse_document(current);
    auto document = parsed.value();
    auto hooks = *tovri::object_get(document, "hooks");
    tovri::object_set(hooks, "SessionEnd", std::nullopt);
    tovri::object_set(document, "hooks", hooks);
    without_end.clear();
    tovri::write_value_pretty(without_end, document, 0);
  }
  // Outdated means linked but not as the current table and path would write it. The /other args
  // entry is own but under another path, so it is outdated. A file with only foreign entries is
  // not linked at all, and text that is not JSON counts as not outdated even though it mentions
  // the hook.
  const std::pair<std::string, bool> cases[] = {
      {current, false},
      {without_end, true},
      {std::string(R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "/other",)") +
           R"( "args": ["--tovri-hook", "claude", "stop"]}]}]}})",
       true},
      {R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "say"}]}]}})", false},
      {"--tovri-hook claude, not JSON", false},
  };
  for (const auto& [text, outdated] : cases) {
    EXPECT_EQ(tovri::link_outdated(text, CLAUDE, EXE), outdated) << text;
  }
  // A current file checked against another executable path is outdated.
  EXPECT_TRUE(tovri::link_outdated(current, CLAUDE, "/moved/tovri"));
}
