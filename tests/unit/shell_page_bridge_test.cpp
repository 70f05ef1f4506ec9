#include <gtest/gtest.h>

#include "shell/page_bridge.hpp"

namespace {

using tovri::Json;
using tovri::parse_page_message;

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
  auto no_args = parse_page_message(R"({"id":2,"cmd":"quit","token":"5f0c"})", token);
  ASSERT_TRUE(no_args);
  EXPECT_EQ(no_args->args, Json::object());
}

TEST(PageBridge, AppOriginAndPages) {
  EXPECT_TRUE(tovri::is_app_page("tovri://localhost/index.html"));
  EXPECT_TRUE(tovri::is_app_page("tovri://localhost/"));
  for (const char* uri : {"tovri://localhost", "tovri://localhost.evil/x", "tovri://other/x",
                          "https://localhost/index.html", "about:blank", ""}) {
    EXPECT_FALSE(tovri::is_app_page(uri)) << uri;
  }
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
  EXPECT_FALSE(tovri::split_facility_key("agents_status"));
  EXPECT_FALSE(tovri::split_facility_key("Plugin:window|show"));
}

TEST(PageBridge, ScriptsCarryTextsAsStringLiterals) {
  // Texts that could end the string or the script stay inside it.
  const std::string answer = tovri::answer_script(3, false, "a\"b');</script>\n\xE2\x80\xA8");
  EXPECT_EQ(answer,
            "window.__TOVRI__&&window.__TOVRI__.__answer(3,false,"
            "\"a\\\"b');</script>\\n\xE2\x80\xA8\")");
  EXPECT_EQ(tovri::event_script("agent", Json{{"title", "\xff"}}),
            "window.__TOVRI__&&window.__TOVRI__.__event(\"agent\","
            "\"{\\\"title\\\":\\\"\xEF\xBF\xBD\\\"}\")");
  const std::string bridge = tovri::page_bridge_script("pet\"", "t0k");
  EXPECT_NE(bridge.find("const token = \"t0k\";"), std::string::npos);
  EXPECT_NE(bridge.find("label: \"pet\\\"\","), std::string::npos);
}

TEST(FacilityAllowed, ByLabelAndOrigin) {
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
