// The agents table and the rules that tell the pet's own hook entries from foreign ones.
#include <gtest/gtest.h>

#include "agents/agents.hpp"
#include "agents/hook_linking.hpp"
#include "agents/own_hook_entry.hpp"
#include "json/json_value.hpp"

using tovri::AGENTS;
using tovri::JsonValue;

namespace {

// Parses the text into a JsonValue. A parse failure records a non-fatal failure that names the
// text, and the helper then yields JSON null so the test keeps running.
JsonValue doc(std::string_view text) {
  auto r = tovri::parse_document(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.value_or(JsonValue::null());
}

// The document without the agent's own entries; `removed` tells whether any were there.
JsonValue without_own_hooks(JsonValue document, const tovri::AgentSpec& agent, bool removed) {
  // The document is taken by value, so remove_own_hooks edits a copy. The caller's `before` stays
  // intact for the later json_equal comparison.
  EXPECT_EQ(tovri::remove_own_hooks(document, agent.id), removed);
  return document;
}

// Renders from indent level 0, so expectations compare the whole two-space-indented text,
// including key order.
std::string pretty(const JsonValue& v) {
  std::string out;
  tovri::write_value_pretty(out, v, 0);
  return out;
}

// Pins the table: two rows with Claude first, and each agent's hook-event and argument pairs in
// their declared order. find_agent matches ids exactly and by case, so "Claude" and the empty
// string find nothing.
TEST(AgentsTable, RowsInOrder) {
  ASSERT_EQ(AGENTS.size(), 2u);
  EXPECT_EQ(AGENTS[0].id, "claude");
  EXPECT_EQ(AGENTS[0].name, "Claude Code");
  EXPECT_EQ(AGENTS[0].config_path, ".claude/settings.json");
  EXPECT_EQ(AGENTS[1].id, "codex");
  EXPECT_EQ(AGENTS[1].name, "Codex");
  EXPECT_EQ(AGENTS[1].config_path, ".codex/hooks.json");
  std::string claude, codex;
  // Each event adds "event>argument " to the string, so the order of the list is checked as well
  // as its contents.
  for (auto e : AGENTS[0].events)
    claude += std::string(e.hook_event) + ">" + std::string(e.argument) + " ";
  for (auto e : AGENTS[1].events)
    codex += std::string(e.hook_event) + ">" + std::string(e.argument) + " ";
  EXPECT_EQ(claude,
            "UserPromptSubmit>start Stop>stop StopFailure>error Notification>notify "
            "PermissionRequest>permission SessionEnd>end ");
  EXPECT_EQ(codex,
            "UserPromptSubmit>start Stop>stop PermissionRequest>permission Interrupt>interrupt "
            "PreModelRequest>request PostModelRequest>model SessionEnd>end ");
  EXPECT_EQ(tovri::find_agent("codex"), &AGENTS[1]);
  EXPECT_EQ(tovri::find_agent("Claude"), nullptr);
  EXPECT_EQ(tovri::find_agent(""), nullptr);
}

TEST(OwnEntries, WhatCountsAsThePetsEntry) {
  struct Case {
    const char* entry;
    bool claude, codex;
  };
  // Each row gives an entry and whether it counts as Claude's and as Codex's. A string command
  // matches when it contains the flag, one space, then the id, so a double space fails and
  // "claudette" still counts as claude. In an args array, the first string after "--tovri-hook"
  // must equal the id; non-string items are skipped. A non-string command falls through to args.
  // With duplicate keys only the first is read, and non-object entries never match.
  const Case cases[] = {
      {R"({"command": "x --tovri-hook claude start"})", true, false},
      {R"({"command": "/p/tovri --tovri-hook codex stop"})", false, true},
      {R"({"command": "tovri --tovri-hook claudette"})", true, false},  // a substring test
      {R"({"command": "tovri --tovri-hook  claude"})", false, false},
      {R"({"command": "/p", "args": ["--tovri-hook", "claude", "stop"]})", true, false},
      {R"({"args": ["--tovri-hook", 7, "claude"]})", true, false},
      {R"({"args": ["--tovri-hook", "x", "claude"]})", false, false},
      {R"({"args": ["claude", "--tovri-hook"]})", false, false},
      {R"({"args": ["--tovri-hook", null, {}, "codex"]})", false, true},
      {R"({"args": []})", false, false},
      {R"({"args": "--tovri-hook claude"})", false, false},
      {R"({"command": ["--tovri-hook claude"]})", false, false},
      {R"({"command": 1, "args": ["--tovri-hook", "claude"]})", true, false},
      {R"({"command": "a", "command": "--tovri-hook claude"})", false, false},  // the first key
      {R"(["--tovri-hook claude"])", false, false},
      {R"("--tovri-hook claude")", false, false},
  };
  for (const auto& c : cases) {
    const JsonValue entry = doc(c.entry);
    EXPECT_EQ(tovri::is_own_hook_entry(entry, "claude"), c.claude) << c.entry;
    EXPECT_EQ(tovri::is_own_hook_entry(entry, "codex"), c.codex) << c.entry;
  }
}

// Works on raw, unparsed text. The cases accept the flag followed by a space and the id, or the
// quoted flag and the quoted id in either order. An unquoted id after a quoted flag does not
// count, and neither does empty text.
TEST(OwnEntries, MentionTestOnTheRawText) {
  EXPECT_TRUE(tovri::config_mentions_hook("... --tovri-hook codex ...", "codex"));
  EXPECT_FALSE(tovri::config_mentions_hook("... --tovri-hook codex ...", "claude"));
  EXPECT_TRUE(tovri::config_mentions_hook(R"(["--tovri-hook", "claude"])", "claude"));
  EXPECT_TRUE(tovri::config_mentions_hook(R"("claude" "x" "--tovri-hook")", "claude"));
  EXPECT_FALSE(tovri::config_mentions_hook(R"("--tovri-hook" claude)", "claude"));
  EXPECT_FALSE(tovri::config_mentions_hook("", "claude"));
}

// Codex gets one command string, with the executable quoted because its path holds a space. Claude
// gets the bare path as command and the flag, id and argument in an args array. Both carry type
// "command" and a timeout of 5, in that key order.
TEST(OwnEntries, BothFormsWithAPathWithASpace) {
  constexpr std::string_view exe = "C:\\Program Files\\Pet\\pet.exe";
  EXPECT_EQ(
      pretty(tovri::own_hook_entry(AGENTS[1], "start", exe)),
      "{\n"
      "  \"type\": \"command\",\n"
      "  \"command\": \"\\\"C:\\\\Program Files\\\\Pet\\\\pet.exe\\\" --tovri-hook codex start\",\n"
      "  \"timeout\": 5\n"
      "}");
  EXPECT_EQ(pretty(tovri::own_hook_entry(AGENTS[0], "notify", exe)),
            "{\n"
            "  \"type\": \"command\",\n"
            "  \"command\": \"C:\\\\Program Files\\\\Pet\\\\pet.exe\",\n"
            "  \"args\": [\n"
            "    \"--tovri-hook\",\n"
            "    \"claude\",\n"
            "    \"notify\"\n"
            "  ],\n"
            "  \"timeout\": 5\n"
            "}");
  // No space: no quotes; no other quoting or escaping of the path.
  EXPECT_EQ(
      tovri::object_get(tovri::own_hook_entry(AGENTS[1], "stop", "C:\\Tools\\pet.exe"), "command")
          ->text,
      "C:\\Tools\\pet.exe --tovri-hook codex stop");
  EXPECT_EQ(tovri::object_get(tovri::own_hook_entry(AGENTS[1], "stop", "/a'b/$x"), "command")->text,
            "/a'b/$x --tovri-hook codex stop");
}

// The timeout is read as the number's text: Codex's interrupt event gets 3, while Codex's other
// events and Claude's events get 5.
TEST(OwnEntries, CodexInterruptAsksForTheTimeOutCodexAccepts) {
  const auto timeout = [](const tovri::AgentSpec& agent, std::string_view event) {
    return tovri::object_get(tovri::own_hook_entry(agent, event, "/t"), "timeout")->text;
  };
  EXPECT_EQ(timeout(AGENTS[1], "interrupt"), "3");
  for (const auto event : {"start", "stop", "permission"})
    EXPECT_EQ(timeout(AGENTS[1], event), "5") << event;
  for (const auto event : {"start", "stop", "error", "notify"})
    EXPECT_EQ(timeout(AGENTS[0], event), "5") << event;
}

// Removal walks hooks, then each event's list, then each group's hooks array, and drops only own
// entries. A group that keeps foreign entries keeps its other keys too, and a group emptied by
// removal goes. Groups that were already empty or had no hooks stay, as do non-object items. An
// event whose list becomes empty is dropped (Start), an already empty one stays (Empty), and an
// event holding an object rather than an array is left alone. Top-level keys keep their order.
TEST(OwnEntries, RemoveKeepsEverythingForeign) {
  const JsonValue before = doc(R"({
    "a": 1,
    "hooks": {
      "Stop": [
        {"hooks": [{"command": "foreign"}, {"command": "t --tovri-hook claude stop"}], "matcher": "*"},
        {"hooks": [{"command": "t --tovri-hook claude stop"}]},
        {"hooks": []},
        {"other": true},
        "odd"
      ],
      "Start": [{"hooks": [{"args": ["--tovri-hook", "claude", "start"]}]}],
      "Empty": [],
      "Odd": {"hooks": [{"command": "t --tovri-hook claude"}]}
    },
    "z": null
  })");
  EXPECT_EQ(pretty(without_own_hooks(before, AGENTS[0], true)),
            "{\n"
            "  \"a\": 1,\n"
            "  \"hooks\": {\n"
            "    \"Stop\": [\n"
            "      {\n"
            "        \"hooks\": [\n"
            "          {\n"
            "            \"command\": \"foreign\"\n"
            "          }\n"
            "        ],\n"
            "        \"matcher\": \"*\"\n"
            "      },\n"
            "      {\n"
            "        \"hooks\": []\n"
            "      },\n"
            "      {\n"
            "        \"other\": true\n"
            "      },\n"
            "      \"odd\"\n"
            "    ],\n"
            "    \"Empty\": [],\n"
            "    \"Odd\": {\n"
            "      \"hooks\": [\n"
            "        {\n"
            "          \"command\": \"t --tovri-hook claude\"\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  },\n"
            "  \"z\": null\n"
            "}");
  // Nothing of Codex's: unchanged.
  EXPECT_TRUE(tovri::json_equal(without_own_hooks(before, AGENTS[1], false), before));
}

// Emptying the last event removes the hooks key itself and keeps the other top-level keys in
// order. A non-object document, a non-object hooks value, a missing hooks key and an empty hooks
// object all return false and come back equal to the input.
TEST(OwnEntries, RemovingTheLastEntryDropsTheHooksKey) {
  const JsonValue before = doc(
      R"({"x": 1, "hooks": {"Stop": [{"hooks": [{"command": "--tovri-hook codex"}]}]}, "y": 2})");
  EXPECT_EQ(pretty(without_own_hooks(before, AGENTS[1], true)), "{\n  \"x\": 1,\n  \"y\": 2\n}");
  // Not an object, or no hooks object: unchanged.
  for (const char* text : {"[1]", R"({"hooks": [1]})", R"({"a": 1})", R"({"hooks": {}})"}) {
    EXPECT_TRUE(tovri::json_equal(without_own_hooks(doc(text), AGENTS[1], false), doc(text)))
        << text;
  }
}

}  // namespace
