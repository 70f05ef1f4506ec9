#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "json/json_value.hpp"
#include "shell/settings_store.hpp"
#include "test_support.hpp"

namespace {

using tovri::Json;
using tovri::SettingsStores;
using tovri::store_command;

struct StoreFixture : ::testing::Test {
  tovri::test::TempDir dir;
  SettingsStores stores;
  void SetUp() override { stores.folder = dir.path / "data"; }

  Json ok(const char* command, const Json& args) {
    auto answer = store_command(stores, command, args);
    EXPECT_TRUE(answer.ok) << command << ": " << answer.error;
    return answer.value;
  }
  std::uint64_t load(const char* name) { return ok("load", {{"path", name}}).get<std::uint64_t>(); }

  // The files of the data folder whose names begin with `prefix`, sorted.
  std::vector<std::string> files_named(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(stores.folder)) {
      const auto name = entry.path().filename().string();
      if (name.starts_with(prefix)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(StoreFixture, KeepsValuesInOrderAndWritesThemOnlyWhenChanged) {
  const auto rid = load("prefs.json");
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "size"}}),
            (Json{{"exists", false}, {"value", nullptr}}));
  ok("set", {{"rid", rid}, {"key", "size"}, {"value", 3}});
  ok("set", {{"rid", rid}, {"key", "position"}, {"value", {{"y", 40}, {"x", 120}}}});
  ok("set", {{"rid", rid}, {"key", "city"}, {"value", nullptr}});
  ok("set", {{"rid", rid}, {"key", "size"}, {"value", 2}});  // an update keeps its place
  EXPECT_EQ(ok("keys", {{"rid", rid}}), (Json{"size", "position", "city"}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "city"}}),
            (Json{{"exists", true}, {"value", nullptr}}));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "size"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "city"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "city"}}), false);
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "city"}}), false);

  auto& store = stores.open.at(rid);
  ASSERT_TRUE(tovri::save_store_if_changed(store).ok());
  const auto file = stores.folder / "prefs.json";
  EXPECT_EQ(Json::parse(tovri::test::read_file(file)),
            (Json{{"size", 2}, {"position", {{"x", 120}, {"y", 40}}}}));
  // Nothing changed since: not written again.
  std::filesystem::remove(file);
  ASSERT_TRUE(tovri::save_store_if_changed(store).ok());
  EXPECT_FALSE(std::filesystem::exists(file));
  // An explicit save writes all the same.
  ok("save", {{"rid", rid}});
  EXPECT_TRUE(std::filesystem::exists(file));
  for (const auto& entry : std::filesystem::directory_iterator(stores.folder)) {
    EXPECT_EQ(entry.path().filename(), "prefs.json") << "left behind: " << entry.path();
  }
}

TEST_F(StoreFixture, LoadsWhatAnEarlierRunWrote) {
  tovri::test::write_file(stores.folder / "prefs.json", R"({"b": 1, "a": {"k": [true]}})");
  const auto rid = load("prefs.json");
  EXPECT_EQ(load("prefs.json"), rid);  // the open store, not a second copy
  EXPECT_NE(load("other.json"), rid);
  EXPECT_EQ(ok("keys", {{"rid", rid}}), (Json{"b", "a"}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "a"}}),
            (Json{{"exists", true}, {"value", {{"k", {true}}}}}));
}

TEST_F(StoreFixture, SaveAllWritesEveryChangedStore) {
  const auto first = load("one.json");
  const auto second = load("two.json");
  ok("set", {{"rid", first}, {"key", "k"}, {"value", "v"}});
  ok("set", {{"rid", second}, {"key", "k"}, {"value", 2}});
  EXPECT_TRUE(tovri::save_changed_stores(stores));
  EXPECT_EQ(Json::parse(tovri::test::read_file(stores.folder / "one.json")), (Json{{"k", "v"}}));
  EXPECT_EQ(Json::parse(tovri::test::read_file(stores.folder / "two.json")), (Json{{"k", 2}}));
}

TEST_F(StoreFixture, ChangesAreCountedForTheQuietTime) {
  const auto rid = load("prefs.json");
  auto answer = store_command(stores, "set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
  EXPECT_EQ(answer.changed, rid);
  EXPECT_EQ(store_command(stores, "get", {{"rid", rid}, {"key", "k"}}).changed, 0u);
  EXPECT_EQ(store_command(stores, "delete", {{"rid", rid}, {"key", "missing"}}).changed, 0u);
  EXPECT_EQ(store_command(stores, "delete", {{"rid", rid}, {"key", "k"}}).changed, rid);
}

TEST_F(StoreFixture, RefusesBadCalls) {
  for (const char* name :
       {"", ".", "..", "../prefs.json", "a/b.json", "a\\b.json", "C:prefs.json"}) {
    auto answer = store_command(stores, "load", {{"path", name}});
    EXPECT_FALSE(answer.ok) << name;
  }
  // The host's own files in the data folder are no stores: a load neither reads them nor sets
  // them aside as damaged.
  tovri::test::write_file(stores.folder / "hook-port", "41234 token");
  tovri::test::write_file(stores.folder / ".hidden.json", "x");
  tovri::test::write_file(stores.folder / "prefs.json.damaged-20250101-000000", "x");
  for (const char* name : {"hook-port", ".hidden.json", "prefs.json.damaged-20250101-000000",
                           ".json", "prefs json.json", "prefs.JSON", "title-memo.json"}) {
    auto answer = store_command(stores, "load", {{"path", name}});
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.error.find("named like"), std::string::npos) << answer.error;
  }
  EXPECT_EQ(tovri::test::read_file(stores.folder / "hook-port"), "41234 token");
  EXPECT_EQ(tovri::test::read_file(stores.folder / ".hidden.json"), "x");
  EXPECT_FALSE(store_command(stores, "load", Json::object()).ok);
  EXPECT_FALSE(store_command(stores, "load", {{"path", 5}}).ok);

  const auto rid = load("prefs.json");
  EXPECT_EQ(store_command(stores, "get", {{"rid", 999}, {"key", "k"}}).error,
            "store 999 is not loaded");
  EXPECT_FALSE(store_command(stores, "get", {{"rid", "1"}, {"key", "k"}}).ok);
  EXPECT_FALSE(store_command(stores, "get", {{"rid", rid}}).ok);
  EXPECT_FALSE(store_command(stores, "set", {{"rid", rid}, {"key", 1}, {"value", 1}}).ok);
  EXPECT_EQ(store_command(stores, "clear", {{"rid", rid}}).error,
            "command plugin:store|clear not found");
}

// A file that cannot be read is a rejected load that leaves it alone, never an exception.
// Left in place, anything but a regular file would take every later save with it.
TEST_F(StoreFixture, WhatIsNoRegularFileIsSetAsideAndStoredAnew) {
  std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> cases{
      {"folder.json", [](const auto& p) { std::filesystem::create_directories(p / "inside"); }},
  };
#ifndef _WIN32
  // A pipe would hold the start for ever and a device would be read without end.
  cases.emplace_back("fifo.json", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); });
  cases.emplace_back("zero.json",
                     [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); });
#endif
  std::filesystem::create_directories(stores.folder);
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    const auto file = stores.folder / name;
    make(file);
    const auto rid = load(name.c_str());
    EXPECT_EQ(ok("keys", {{"rid", rid}}), Json::array());
    const auto kept = files_named(name + ".damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(std::filesystem::is_regular_file(stores.folder / kept[0]));
    // A later change reaches a new regular file of the same name.
    ok("set", {{"rid", rid}, {"key", "size"}, {"value", 3}});
    ASSERT_TRUE(tovri::save_store_if_changed(stores.open.at(rid)).ok());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_EQ(Json::parse(tovri::test::read_file(file)), (Json{{"size", 3}}));
  }
  EXPECT_TRUE(std::filesystem::is_directory(stores.folder / files_named("folder.json.damaged-")[0] /
                                            "inside"));
}

// A regular file too large to be the pages' own is left alone: starting empty would write over it.
TEST_F(StoreFixture, HugeFilesAreRefusedAndLeftAlone) {
  tovri::test::write_file(stores.folder / "huge.json",
                          "{\"a\":\"" + std::string(9u * 1024 * 1024, 'x') + "\"}");
  auto answer = store_command(stores, "load", {{"path", "huge.json"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "cannot read the store file huge.json: larger than 8 MiB");
  EXPECT_EQ(files_named("huge.json"), (std::vector<std::string>{"huge.json"}));
  EXPECT_TRUE(stores.open.empty());
}

#ifndef _WIN32
// What another user planted while the folder was open is set aside, never read.
TEST_F(StoreFixture, FilesNotOurOwnAreSetAsideAsDamaged) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const auto folder = stores.folder;
  tovri::test::write_file(folder / "prefs.json", R"({"shape":"theirs"})");
  ASSERT_EQ(::chown((folder / "prefs.json").c_str(), 65534, 65534), 0);
  tovri::test::write_file(folder / "stats.json", R"({"days":1})");
  ::chmod((folder / "stats.json").c_str(), 0646);
  tovri::test::write_file(folder / "other.json", R"({"a":1})");
  ASSERT_EQ(::chown((folder / "other.json").c_str(), 65534, 65534), 0);
  ::chmod((folder / "other.json").c_str(), 0600);

  // Found at load as well as by the start's sweep.
  const auto rid = load("prefs.json");
  EXPECT_EQ(ok("keys", {{"rid", rid}}), Json::array());
  EXPECT_EQ(files_named("prefs.json").size(), 1u);
  EXPECT_TRUE(files_named("prefs.json")[0].starts_with("prefs.json.damaged-"));

  tovri::set_aside_foreign_files(folder);
  tovri::set_aside_foreign_files(folder);  // once set aside, left there
  EXPECT_EQ(files_named("stats.json").size(), 1u);
  EXPECT_TRUE(files_named("stats.json")[0].starts_with("stats.json.damaged-"));
  EXPECT_EQ(files_named("other.json").size(), 1u);
  EXPECT_TRUE(files_named("other.json")[0].starts_with("other.json.damaged-"));
  EXPECT_EQ(files_named("prefs.json").size(), 1u);
}
#endif

// Nesting is limited as in the document model, so nothing the store holds is too deep for the
// recursive writer: a deeper file is damaged, a deeper value is refused.
TEST_F(StoreFixture, NestingIsLimitedInTheFileAndInValues) {
  const std::size_t limit = tovri::MAX_JSON_DEPTH;
  const std::string deepest = R"({"k": )" + nested(limit - 1) + "}";
  tovri::test::write_file(stores.folder / "fine.json", deepest);
  const auto fine = load("fine.json");
  EXPECT_EQ(ok("keys", {{"rid", fine}}), (Json{"k"}));

  // Deep files, with a bracket in a string that must not count, and a far deeper one under a
  // key the pages never read: kept aside like any damaged file.
  for (const std::string& text : {R"({"a": "]]]", "k": )" + nested(limit) + "}",
                                  R"({"size": 3, "unknown": )" + nested(100000) + "}"}) {
    SettingsStores fresh;
    fresh.folder = stores.folder / "deep";
    tovri::test::write_file(fresh.folder / "prefs.json", text);
    auto answer = store_command(fresh, "load", {{"path", "prefs.json"}});
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(store_command(fresh, "keys", {{"rid", answer.value}}).value, Json::array());
    EXPECT_FALSE(std::filesystem::exists(fresh.folder / "prefs.json"));
    std::filesystem::remove_all(fresh.folder);
  }

  // A value one level less deep than the file may be is stored, written and read back.
  const auto rid = load("prefs.json");
  ok("set", {{"rid", rid}, {"key", "k"}, {"value", Json::parse(nested(limit - 1))}});
  for (std::size_t depth : {limit, std::size_t{100000}}) {
    Json args = {{"rid", rid}, {"key", "deep"}};
    args["value"] = Json::parse(nested(depth));  // moved in: a copy would recurse
    auto answer = store_command(stores, "set", args);
    EXPECT_FALSE(answer.ok) << depth;
    EXPECT_NE(answer.error.find("`deep`"), std::string::npos) << answer.error;
  }
  ok("save", {{"rid", rid}});
  SettingsStores again;
  again.folder = stores.folder;
  auto reread = store_command(again, "load", {{"path", "prefs.json"}});
  ASSERT_TRUE(reread.ok) << reread.error;
  EXPECT_EQ(store_command(again, "keys", {{"rid", reread.value}}).value, (Json{"k"}));
}

// A damaged file is kept under a name of its own, never over another kept file.
TEST_F(StoreFixture, DamagedFilesAreKeptUnderNamesOfTheirOwn) {
  tovri::test::write_file(stores.folder / "prefs.json", "first");
  load("prefs.json");
  const auto kept = files_named("prefs.json.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  // Names a second damaged file of the same second would take next.
  for (int n = 2; n <= 4; ++n) {
    tovri::test::write_file(stores.folder / (kept[0] + "-" + std::to_string(n)), "taken");
  }
  SettingsStores later;
  later.folder = stores.folder;
  tovri::test::write_file(stores.folder / "prefs.json", "second");
  ASSERT_TRUE(store_command(later, "load", {{"path", "prefs.json"}}).ok);

  std::vector<std::string> contents;
  for (const auto& name : files_named("prefs.json.damaged-")) {
    contents.push_back(tovri::test::read_file(stores.folder / name));
  }
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second", "taken", "taken", "taken"}));
  EXPECT_FALSE(std::filesystem::exists(stores.folder / "prefs.json"));
}

}  // namespace
