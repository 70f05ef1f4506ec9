// The facility table against a stand-in for the GTK module: the page's message goes in through
// the module's callbacks, the answers and events come out as the scripts the module evaluates.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/module/module_shell.hpp"

namespace {

using tovri::Json;

struct TakenCall {
  std::string facility, command, label, args;
  std::uint64_t view;
  void* reply;
};

struct Evaluated {
  std::uint64_t view;
  std::string script;
};

// The stand-in module: its "menu" and "dialog" facilities take every call and answer when the
// test says.
struct FakeModule {
  static inline std::vector<TakenCall> taken;
  static inline std::vector<Evaluated> evaluated;

  static int on_loop_thread(void*) { return 1; }
  static int invoke(void*, unsigned, tovri_shell_task_fn, void*) { return 0; }
  static int facility_call(void*, const char* facility, const char* command, uint64_t view,
                           const char* label, const void* args, void* reply) {
    const std::string name = facility;
    if (name != "menu" && name != "dialog") return 0;
    // The shell hands over the arguments it parsed.
    taken.push_back(
        {facility, command, label, tovri::json_text(*static_cast<const Json*>(args)), view, reply});
    return 1;
  }
  static int eval(void*, uint64_t view, const char* script) {
    evaluated.push_back({view, script});
    return 1;
  }

  static const tovri_shell_module* table() {
    static tovri_shell_module module{};
    module.abi_version = TOVRI_SHELL_ABI_VERSION;
    module.on_loop_thread = on_loop_thread;
    module.invoke = invoke;
    module.facility_call = facility_call;
    module.eval = eval;
    return &module;
  }
};

constexpr std::uint64_t PET_VIEW = 7;
constexpr std::uint64_t SETTINGS_VIEW = 8;

struct FacilityTable : ::testing::Test {
  tovri::ModuleShell shell;
  tovri_shell_host host{};
  std::int64_t next_id = 1;

  void SetUp() override {
    FakeModule::taken.clear();
    FakeModule::evaluated.clear();
    shell.module = FakeModule::table();
    shell.token = "t0k";
    shell.views = {{PET_VIEW, "pet"}, {SETTINGS_VIEW, "settings"}};
    for (const char* key : {"plugin:menu|popup", "plugin:image|new", "plugin:dialog|message",
                            "plugin:event|listen"}) {
      shell.setup.config.permissions[key].push_back({{"pet", "settings"}});
    }
    host = tovri::module_host(shell);
  }

  // Posts a command from the page of `view`; gives the id its answer carries.
  std::int64_t send(std::uint64_t view, const std::string& cmd, const Json& args = Json::object()) {
    const std::int64_t id = next_id++;
    const std::string text =
        Json{{"id", id}, {"cmd", cmd}, {"args", args}, {"token", shell.token}}.dump();
    host.message(host.context, view, shell.views.at(view).c_str(), "tovri://localhost/index.html",
                 text.c_str());
    return id;
  }
  // Posts the calls as the bridge does when a page makes them at one go; gives their ids.
  std::vector<std::int64_t> send_at_once(std::uint64_t view,
                                         const std::vector<std::pair<std::string, Json>>& calls) {
    std::vector<std::int64_t> ids;
    Json post = Json::array();
    for (const auto& [cmd, args] : calls) {
      ids.push_back(next_id++);
      post.push_back({{"id", ids.back()}, {"cmd", cmd}, {"args", args}, {"token", shell.token}});
    }
    const std::string text = post.dump();
    host.message(host.context, view, shell.views.at(view).c_str(), "tovri://localhost/index.html",
                 text.c_str());
    return ids;
  }
  void reply(void* token, bool ok, const char* text) {
    host.reply(host.context, token, ok ? 1 : 0, text);
  }
  std::vector<Evaluated> take_scripts() { return std::exchange(FakeModule::evaluated, {}); }
};

TEST_F(FacilityTable, ModuleFacilityAnswersLaterWithItsJsonTextAsItIs) {
  const auto id = send(PET_VIEW, "plugin:menu|popup", {{"items", {1, 2}}});
  ASSERT_EQ(FakeModule::taken.size(), 1u);
  const TakenCall call = FakeModule::taken[0];
  EXPECT_EQ(call.facility, "menu");
  EXPECT_EQ(call.command, "popup");
  EXPECT_EQ(call.view, PET_VIEW);
  EXPECT_EQ(call.label, "pet");
  EXPECT_EQ(Json::parse(call.args), (Json{{"items", {1, 2}}}));
  EXPECT_TRUE(take_scripts().empty()) << "nothing is answered before the module answers";

  // Keys out of order and spaces show that the text is not parsed and written again.
  reply(call.reply, true, R"({"z": 1, "a": 2})");
  auto scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].view, PET_VIEW);
  EXPECT_EQ(scripts[0].script, tovri::answer_script(id, true, R"({"z": 1, "a": 2})"));

  const auto failed = send(SETTINGS_VIEW, "plugin:menu|popup");
  reply(FakeModule::taken.at(1).reply, false, "no menu");
  scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].view, SETTINGS_VIEW);
  EXPECT_EQ(scripts[0].script, tovri::answer_script(failed, false, "no menu"));
}

TEST_F(FacilityTable, CallsNobodyRunsAreNotFound) {
  struct Case {
    const char* cmd;
    const char* error;
  };
  const Case cases[] = {
      // A core facility the module does not have.
      {"plugin:image|new", "command plugin:image|new not found"},
      // A facility the host did not register never reaches the module.
      {"plugin:dialog|message", "command plugin:dialog|message not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    const auto id = send(PET_VIEW, c.cmd);
    auto scripts = take_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].script, tovri::answer_script(id, false, c.error));
  }
  EXPECT_TRUE(FakeModule::taken.empty());

  shell.setup.facilities = {"dialog"};
  send(PET_VIEW, "plugin:dialog|message");
  ASSERT_EQ(FakeModule::taken.size(), 1u) << "a registered facility reaches the module";
  reply(FakeModule::taken[0].reply, false, "closed");
}

TEST_F(FacilityTable, ModuleEventReachesTheListenersOfOneViewOnly) {
  send(PET_VIEW, "plugin:event|listen", {{"event", "menu-item"}});
  send(SETTINGS_VIEW, "plugin:event|listen", {{"event", "menu-item"}});
  send(PET_VIEW, "plugin:event|listen", {{"event", "other"}});
  take_scripts();

  host.raise(host.context, PET_VIEW, "menu-item", R"({"id": "quit"})");
  auto scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].view, PET_VIEW);
  EXPECT_EQ(scripts[0].script, tovri::event_script_text("menu-item", R"({"id": "quit"})"));

  host.raise(host.context, 99, "menu-item", "null");
  EXPECT_TRUE(take_scripts().empty()) << "an unknown view gets nothing";

  // The page hands an event to each of its listeners of it: a second listener on the same view
  // must not make every listener hear it twice.
  send(PET_VIEW, "plugin:event|listen", {{"event", "menu-item"}});
  take_scripts();
  host.raise(host.context, PET_VIEW, "menu-item", "null");
  EXPECT_EQ(take_scripts().size(), 1u);
}

TEST_F(FacilityTable, CallsPostedAtOneGoAreAnsweredAtOneGoAheadOfAnEvent) {
  const auto ids = send_at_once(PET_VIEW, {{"plugin:image|new", Json::object()},
                                           {"plugin:menu|popup", Json::object()},
                                           {"no_such", Json::object()}});
  // The module's facility answers later, on its own; the two answered at once leave together,
  // each run on its own so that one that throws leaves the other to run.
  auto scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].view, PET_VIEW);
  const std::string first =
      tovri::answer_script(ids[0], false, "command plugin:image|new not found");
  const std::string third = tovri::answer_script(ids[2], false, "command no_such not found");
  EXPECT_EQ(scripts[0].script, "try{" + first + "}catch(e){setTimeout(()=>{throw e;});}try{" +
                                   third + "}catch(e){setTimeout(()=>{throw e;});}");
  ASSERT_EQ(FakeModule::taken.size(), 1u);
  reply(FakeModule::taken[0].reply, true, "null");
  scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].script, tovri::answer_script(ids[1], true, "null"));

  // A listen and the emit that reaches it, at one go: the listen's answer goes first, alone, so
  // the page has the listener before the event; the emit's answer follows.
  shell.setup.config.permissions["plugin:event|emit_to"].push_back({{"pet"}});
  const auto heard = send_at_once(
      PET_VIEW, {{"plugin:event|listen", {{"event", "ping"}}},
                 {"plugin:event|emit_to", {{"target", "pet"}, {"event", "ping"}, {"payload", 1}}}});
  scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 3u);
  const std::string listen_answer =
      "window.__TOVRI__&&window.__TOVRI__.__answer(" + std::to_string(heard[0]) + ",true,";
  EXPECT_EQ(scripts[0].script.rfind(listen_answer, 0), 0u) << scripts[0].script;
  EXPECT_EQ(scripts[1].script, tovri::event_script_text("ping", "1"));
  EXPECT_EQ(scripts[2].script, tovri::answer_script(heard[1], true, "null"));

  // Only the bridge's own messages in a post are answered.
  send_at_once(PET_VIEW, {});
  const std::string stray = R"([{"id":1,"cmd":"no_such","token":"wrong"},[2],"x"])";
  host.message(host.context, PET_VIEW, "pet", "tovri://localhost/index.html", stray.c_str());
  EXPECT_TRUE(take_scripts().empty());
}

TEST_F(FacilityTable, OneWayCallsRunAndNothingGoesBack) {
  // No id: run as any call, but neither an answer nor an error goes back, now or later.
  shell.setup.config.permissions["plugin:event|emit_to"].push_back({{"pet"}});
  send(PET_VIEW, "plugin:event|listen", {{"event", "ping"}});
  take_scripts();
  Json post = Json::array();
  for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
           {"no_such", Json::object()},
           {"plugin:menu|popup", Json::object()},
           {"plugin:event|emit_to", {{"target", "pet"}, {"event", "ping"}, {"payload", 2}}}}) {
    post.push_back({{"cmd", cmd}, {"args", args}, {"token", shell.token}});
  }
  post.push_back({{"cmd", "plugin:event|emit_to"}, {"args", 3}, {"token", shell.token}});
  const std::string text = post.dump();
  host.message(host.context, PET_VIEW, "pet", "tovri://localhost/index.html", text.c_str());
  auto scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u) << "only the event";
  EXPECT_EQ(scripts[0].script, tovri::event_script_text("ping", "2"));
  ASSERT_EQ(FakeModule::taken.size(), 1u);
  reply(FakeModule::taken[0].reply, false, "no menu");
  EXPECT_TRUE(take_scripts().empty());
}

}  // namespace
#endif
