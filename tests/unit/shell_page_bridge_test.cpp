/*
 * Checks the page side of the bridge: how a post's JSON text becomes messages, and when a call is
 * dropped or answered with an error for its token, id, name, arguments or nesting. It also covers
 * how app page addresses are recognised and built, and how facility keys split. It checks how
 * answer, event and bridge scripts quote their texts, that the embedded page build holds the
 * bridge function, and how the permission table admits a command by label and origin.
 * parse_page_post returns a list, and the helper here expects at most one message from each post.
 */
#include <gtest/gtest.h>

#include "host/embedded_assets.hpp"
#include "shell/page_bridge.hpp"

namespace {

using tovri::Json;

// The one message of a post, or nothing when the post holds none.
std::optional<tovri::PageMessage> parse_page_message(std::string_view text,
                                                     std::string_view token) {
  // A post may hold several calls in an array, as the nesting test shows, so this helper fails the
  // test if more than one message comes out.
  auto messages = tovri::parse_page_post(text, token);
  EXPECT_LE(messages.size(), 1u) << text;
  if (messages.empty()) return std::nullopt;
  return std::move(messages.front());
}

TEST(PageBridge, MessagesNeedTheBridgesTokenAndAWholeNumberIdIfAny) {
  const std::string token = "5f0c";
  auto message =
      parse_page_message(R"({"id":7,"cmd":"echo","args":{"a":1},"token":"5f0c"})", token);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, 7);
  EXPECT_EQ(message->cmd, "echo");
  EXPECT_EQ(message->args, (Json{{"a", 1}}));
  EXPECT_FALSE(message->error);

  // Not answered at all: not from the bridge, or nothing to answer to.
  for (const char* text :
       {R"({"id":7,"cmd":"echo","args":{}})", R"({"id":7,"cmd":"echo","token":"x"})",
        R"({"id":7,"cmd":"echo","token":""})", R"({"id":7,"cmd":"echo","token":5})",
        R"({"id":"7","cmd":"echo","token":"5f0c"})", R"({"id":1.5,"cmd":"echo","token":"5f0c"})",
        R"({"id":null,"cmd":"echo","token":"5f0c"})", "[1]", "not json", ""}) {
    // Each of these gives no message at all: the token is missing, wrong, empty or not a text, the
    // id is a text, a fraction or null, or the post is not a call, not JSON or empty.
    EXPECT_FALSE(parse_page_message(text, token)) << text;
  }
  // Without an id: sent one way, run but not answered.
  auto one_way = parse_page_message(R"({"cmd":"echo","token":"5f0c"})", token);
  ASSERT_TRUE(one_way);
  EXPECT_FALSE(one_way->id);
  EXPECT_EQ(one_way->cmd, "echo");

  // Answered with an error: a call the bridge sent, but malformed.
  struct Case {
    const char* text;
    const char* error;
  };
  // These pass the token check, so each comes back as a message that keeps its id and carries an
  // error text for the answer, rather than being dropped.
  const Case bad[] = {
      {R"({"id":1,"token":"5f0c"})", "invalid command call: no command name"},
      {R"({"id":1,"cmd":"","token":"5f0c"})", "invalid command call: no command name"},
      {R"({"id":1,"cmd":"echo","args":[1],"token":"5f0c"})",
       "invalid args for command `echo`: expected an object"},
  };
  for (const auto& c : bad) {
    auto call = parse_page_message(c.text, token);
    ASSERT_TRUE(call) << c.text;
    EXPECT_EQ(call->error.value_or(""), c.error);
  }
  // Leaving args out gives an empty object, the same as sending args:{}.
  auto no_args = parse_page_message(R"({"id":2,"cmd":"quit","token":"5f0c"})", token);
  ASSERT_TRUE(no_args);
  EXPECT_EQ(no_args->args, Json::object());
}

// `levels` arrays around a number, as JSON text.
std::string nested(std::size_t levels) {
  // For example, nested(2) is [[1]], and each bracket adds one level to whatever holds it.
  return std::string(levels, '[') + "1" + std::string(levels, ']');
}

TEST(PageBridge, ACallNestedTooDeepIsRefusedWhereItEnters) {
  const std::string token = "5f0c";
  auto call = [&](int id, const std::string& cmd, const std::string& value) {
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":{"value":)" +
           value + R"(},"token":"5f0c"})";
  };
  // As deep as a store keeps (511 levels), and far deeper: 5,000 levels in 10 KB, to a facility
  // and to `emit`, alone and in a post with a well-formed call.
  const std::size_t deepest = tovri::MAX_CALL_DEPTH - 2;
  auto kept = parse_page_message(call(1, "plugin:store|set", nested(deepest)), token);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->error) << *kept->error;
  EXPECT_EQ(kept->args["value"].dump(), nested(deepest));

  for (const char* cmd : {"plugin:store|set", "plugin:event|emit"}) {
    auto refused = parse_page_message(call(2, cmd, nested(deepest + 1)), token);
    ASSERT_TRUE(refused) << cmd;
    EXPECT_EQ(refused->id, 2);
    EXPECT_NE(refused->error.value_or("").find("nested deeper than 513 levels"), std::string::npos)
        << refused->error.value_or("");
    // A refused call keeps its id so it can still be answered, but its arguments are dropped to an
    // empty object.
    EXPECT_EQ(refused->args, Json::object());

    // Three calls go in one post. Two are 5,000 levels deep, one under args.value and one as args
    // itself, and they sit around a shallow call. Each deep call is refused on its own while the
    // shallow one comes through intact, so depth is judged call by call, not for the whole post.
    const auto post = "[" + call(3, cmd, nested(5000)) + "," + call(4, cmd, "[1]") + "," +
                      R"({"id":5,"cmd":"x","args":)" + nested(5000) + R"(,"token":"5f0c"}])";
    auto messages = tovri::parse_page_post(post, token);
    ASSERT_EQ(messages.size(), 3u) << cmd;
    EXPECT_EQ(messages[0].id, 3);
    EXPECT_TRUE(messages[0].error) << cmd;
    EXPECT_EQ(messages[1].id, 4);
    EXPECT_FALSE(messages[1].error) << *messages[1].error;
    EXPECT_EQ(messages[1].args, (Json{{"value", {1}}}));
    EXPECT_EQ(messages[2].id, 5);
    EXPECT_TRUE(messages[2].error);
  }
  // A deep post of nothing but brackets is no message at all.
  EXPECT_TRUE(tovri::parse_page_post(nested(100000), token).empty());
}

TEST(PageBridge, AppOriginAndPages) {
  EXPECT_TRUE(tovri::is_app_page("tovri://localhost/index.html"));
  EXPECT_TRUE(tovri::is_app_page("tovri://localhost/"));
  // Only the tovri scheme with the host exactly localhost and a path counts. The bare origin
  // without a slash, a host that merely starts with localhost, another host and another scheme do
  // not.
  for (const char* uri : {"tovri://localhost", "tovri://localhost.evil/x", "tovri://other/x",
                          "https://localhost/index.html", "about:blank", ""}) {
    EXPECT_FALSE(tovri::is_app_page(uri)) << uri;
  }
  // A relative or slash-led path is put under the app origin, and a full app address is kept as it
  // is.
  EXPECT_EQ(tovri::app_page_url("index.html"), "tovri://localhost/index.html");
  EXPECT_EQ(tovri::app_page_url("/play.html?tab=dice"), "tovri://localhost/play.html?tab=dice");
  EXPECT_EQ(tovri::app_page_url("tovri://localhost/settings.html"),
            "tovri://localhost/settings.html");
}

TEST(PageBridge, FacilityKeys) {
  auto key = tovri::split_facility_key("plugin:window|set_size");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->facility, "window");
  EXPECT_EQ(key->command, "set_size");
  // A key is split only when it starts with the lowercase plugin: prefix and holds a bar between
  // the facility and the command.
  EXPECT_FALSE(tovri::split_facility_key("agents_status"));
  EXPECT_FALSE(tovri::split_facility_key("Plugin:window|show"));
}

TEST(PageBridge, ScriptsCarryTextsAsStringLiterals) {
  // Texts that could end the string or the script stay inside it.
  const std::string answer = tovri::answer_script(3, false, "a\"b');</script>\n\xE2\x80\xA8");
  EXPECT_EQ(answer,
            "window.__TOVRI__&&window.__TOVRI__.__answer(3,false,"
            "\"a\\\"b');</script>\\n\xE2\x80\xA8\")");
  // The payload is first dumped to JSON, with the invalid byte replaced by U+FFFD, and then quoted
  // again as a string, so the page receives JSON text inside a string literal.
  EXPECT_EQ(tovri::event_script("agent", Json{{"title", "\xff"}}),
            "window.__TOVRI__&&window.__TOVRI__.__event(\"agent\","
            "\"{\\\"title\\\":\\\"\xEF\xBF\xBD\\\"}\")");
  // The source is wrapped in an arrow function that runs at once and calls installPageBridge with
  // the window, then the third argument, then the second, each quoted.
  const std::string bridge =
      tovri::page_bridge_script("function installPageBridge() {}", "pet\"", "t0k</script>");
  EXPECT_EQ(bridge,
            "(() => {\nfunction installPageBridge() {}\n"
            "installPageBridge(window, \"t0k</script>\", \"pet\\\"\");\n})();\n");
}

#ifndef _WIN32  // the Windows build has no page build
// The bridge asset must hold a plain function with the entry name and no export statement, since
// its text is pasted into the wrapping function checked above.
TEST(PageBridge, ThePageBuildHoldsTheBridge) {
  auto source = tovri::find_asset(tovri::embedded_front_end(), tovri::PAGE_BRIDGE_ASSET);
  ASSERT_TRUE(source) << "no " << tovri::PAGE_BRIDGE_ASSET << " in the embedded pages";
  EXPECT_NE(source->bytes.find("function " + std::string(tovri::PAGE_BRIDGE_ENTRY) + "("),
            std::string::npos);
  EXPECT_EQ(source->bytes.find("export "), std::string::npos);
}
#endif

TEST(FacilityAllowed, ByLabelAndOrigin) {
  // A command is allowed only when its key is listed and the label matches one of its entries
  // exactly, with case counting. The last flag, the origin check, must also be true. An empty
  // entry list allows no one.
  tovri::PermissionTable table{{"plugin:store|get", {{{"pet"}}, {{"settings", "play"}}}},
                               {"plugin:app|version", {}}};
  EXPECT_TRUE(tovri::facility_allowed(table, "plugin:store|get", "pet", true));
  EXPECT_TRUE(tovri::facility_allowed(table, "plugin:store|get", "play", true));
  EXPECT_FALSE(tovri::facility_allowed(table, "plugin:store|get", "pet", false));
  EXPECT_FALSE(tovri::facility_allowed(table, "plugin:store|get", "Pet", true));
  EXPECT_FALSE(tovri::facility_allowed(table, "plugin:store|get", "stranger", true));
  EXPECT_FALSE(tovri::facility_allowed(table, "plugin:store|set", "pet", true));
  EXPECT_FALSE(tovri::facility_allowed(table, "plugin:app|version", "pet", true));
}

}  // namespace
