#include <gtest/gtest.h>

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
};

TEST_F(StoreFixture, KeepsValuesInOrderAndWritesThemOnlyWhenChanged) {
  const auto rid = load("prefs.json");
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "size"}}), (Json{{"exists", false}, {"value", nullptr}}));
  ok("set", {{"rid", rid}, {"key", "size"}, {"value", 3}});
  ok("set", {{"rid", rid}, {"key", "position"}, {"value", {{"y", 40}, {"x", 120}}}});
  ok("set", {{"rid", rid}, {"key", "city"}, {"value", nullptr}});
  ok("set", {{"rid", rid}, {"key", "size"}, {"value", 2}});  // an update keeps its place
  EXPECT_EQ(ok("keys", {{"rid", rid}}), (Json{"size", "position", "city"}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "city"}}), (Json{{"exists", true}, {"value", nullptr}}));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "size"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "city"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "city"}}), false);
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "city"}}), false);

  auto& store = stores.open.at(rid);
  ASSERT_FALSE(tovri::save_store_if_changed(store));
  const auto file = stores.folder / "prefs.json";
  EXPECT_EQ(Json::parse(tovri::test::read_file(file)),
            (Json{{"size", 2}, {"position", {{"x", 120}, {"y", 40}}}}));
  // Nothing changed since: not written again.
  std::filesystem::remove(file);
  ASSERT_FALSE(tovri::save_store_if_changed(store));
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

TEST_F(StoreFixture, RefusesBadCallsAndLeavesABadFileAlone) {
  for (const char* name : {"", ".", "..", "../prefs.json", "a/b.json", "a\\b.json", "C:prefs.json"}) {
    auto answer = store_command(stores, "load", {{"path", name}});
    EXPECT_FALSE(answer.ok) << name;
  }
  EXPECT_FALSE(store_command(stores, "load", Json::object()).ok);
  EXPECT_FALSE(store_command(stores, "load", {{"path", 5}}).ok);

  tovri::test::write_file(stores.folder / "broken.json", "{not json");
  auto broken = store_command(stores, "load", {{"path", "broken.json"}});
  EXPECT_FALSE(broken.ok);
  EXPECT_NE(broken.error.find("broken.json"), std::string::npos);
  EXPECT_EQ(tovri::test::read_file(stores.folder / "broken.json"), "{not json");
  tovri::test::write_file(stores.folder / "list.json", "[1]");
  EXPECT_FALSE(store_command(stores, "load", {{"path", "list.json"}}).ok);

  const auto rid = load("prefs.json");
  EXPECT_EQ(store_command(stores, "get", {{"rid", 999}, {"key", "k"}}).error, "store 999 is not loaded");
  EXPECT_FALSE(store_command(stores, "get", {{"rid", "1"}, {"key", "k"}}).ok);
  EXPECT_FALSE(store_command(stores, "get", {{"rid", rid}}).ok);
  EXPECT_FALSE(store_command(stores, "set", {{"rid", rid}, {"key", 1}, {"value", 1}}).ok);
  EXPECT_EQ(store_command(stores, "clear", {{"rid", rid}}).error, "command plugin:store|clear not found");
}

}  // namespace
