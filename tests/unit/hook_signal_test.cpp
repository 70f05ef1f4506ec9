/*
 * Checks how an agent's event name and JSON payload become a pet signal with an optional detail,
 * or no signal at all. hook_signal is driven by a table of event and payload pairs.
 * ends_with_question, which decides between done and ask for a stop, is tested on its own against
 * a range of endings.
 */
#include <gtest/gtest.h>

#include "hook/hook_signal.hpp"

using nlohmann::json;
using tovri::hook_signal;

namespace {

struct SignalCase {
  const char* event;
  const char* payload;  // JSON text
  const char* signal;   // nullptr: no message
  // Checked only when a signal is expected.
  std::optional<std::string> detail;
};

TEST(HookSignal, EveryEventArgument) {
  // Event names match exactly, case included; an empty or unknown name gives no signal, and so
  // does a notification type that is missing, not a string or not listed.
  const SignalCase cases[] = {
      {"start", "null", "start", std::nullopt},
      {"stop", "{}", "done", std::nullopt},
      {"stop", R"({"last_assistant_message":"Shall I go on?"})", "ask", std::nullopt},
      {"stop", "[1,2]", "done", std::nullopt},
      {"error", R"({"error_type":"rate_limit"})", "error", "rate_limit"},
      {"error", R"({"error_type":""})", "error", ""},
      {"error", R"({"error_type":5})", "error", std::nullopt},
      // The key current Claude Code clients send; the older key wins when both are there.
      {"error", R"({"error":"server_error"})", "error", "server_error"},
      {"error", R"({"error_type":"a","error":"b"})", "error", "a"},
      {"error", R"({"error_type":7,"error":"authentication_failed"})", "error",
       "authentication_failed"},
      {"error", R"({"error":{"kind":"x"}})", "error", std::nullopt},
      {"error", "42", "error", std::nullopt},
      // The permission request itself came seconds earlier, and may have been a choice.
      {"notify", R"({"notification_type":"permission_prompt"})", nullptr, std::nullopt},
      {"notify", R"({"notification_type":"agent_needs_input"})", "ask", std::nullopt},
      {"notify", R"({"notification_type":"elicitation_dialog"})", "choose", std::nullopt},
      {"notify", R"({"notification_type":"elicitation_url_dialog"})", "choose", std::nullopt},
      {"notify", R"({"notification_type":"idle_prompt"})", "stopped", std::nullopt},
      {"notify", R"({"notification_type":"auth_success"})", nullptr, std::nullopt},
      {"notify", R"({"notification_type":1})", nullptr, std::nullopt},
      {"notify", "{}", nullptr, std::nullopt},
      {"interrupt", "{}", "stopped", std::nullopt},
      {"permission", "{}", "permission", std::nullopt},
      {"permission", R"({"tool_name":"Bash"})", "permission", std::nullopt},
      {"permission", R"({"tool_name":"AskUserQuestion"})", "choose", std::nullopt},
      {"permission", R"({"tool_name":"askuserquestion"})", "permission", std::nullopt},
      {"end", R"({"reason":"other"})", "stopped", std::nullopt},
      {"end", "null", "stopped", std::nullopt},
      // A failure goes with its attempt, for the pet to wait for a retry.
      {"model", R"({"status":"failed","error":"stream disconnected","attempt_number":2})", "failed",
       "2"},
      {"model", R"({"status":"failed","attempt_number":0})", "failed", std::nullopt},
      {"model", R"({"status":"failed","attempt_number":"2"})", "failed", std::nullopt},
      {"request", R"({"attempt_number":2,"request_id":"r"})", "retry", std::nullopt},
      {"request", R"({"attempt_number":1})", nullptr, std::nullopt},
      {"request", R"({"attempt_number":2.5})", nullptr, std::nullopt},
      {"request", "{}", nullptr, std::nullopt},
      {"model", R"({"status":"cancelled","error":null})", "stopped", std::nullopt},
      {"model", R"({"status":"completed","error":null})", nullptr, std::nullopt},
      {"model", R"({"status":1})", nullptr, std::nullopt},
      {"model", "{}", nullptr, std::nullopt},
      {"Stop", "{}", nullptr, std::nullopt},
      {"", "{}", nullptr, std::nullopt},
      {"unknown", "{}", nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.payload);
    auto got = hook_signal(c.event, json::parse(c.payload));
    // When no signal is expected, the detail is not checked.
    if (c.signal == nullptr) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    // A detail is taken only from a string, or for a failed model call from an integer attempt
    // above zero, such as 2 giving "2"; numbers, objects and strings in the wrong place are passed
    // over.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->signal, c.signal);
    EXPECT_EQ(got->detail, c.detail);
  }
}

TEST(HookSignal, QuestionTestLooksOnlyAtTheEnd) {
  // Only the end counts: trailing white space (no-break and ideographic spaces included,
  // zero-width space not), emphasis marks, closing quotes, backticks and ")" are skipped, and then
  // an ASCII or full-width question mark must come last.
  const std::pair<const char*, bool> cases[] = {
      {"Which one?", true},
      {"Which one?** \n ", true},
      {"He said \"which one?\"", true},
      {"(really?)", true},
      {"`why?`", true},
      {"_maybe?_", true},
      {"'ok?'", true},
      {"어느 쪽으로 할까요\xEF\xBC\x9F", true},  // U+FF1F
      {"Which one?\xE3\x80\x80", true},          // ideographic space
      {"Which one?\xC2\xA0\xE2\x80\xAF", true},  // no-break spaces
      {"Which one?.", false},
      {"Why? Because it works.", false},
      {"  ** ", false},
      {"", false},
      {"?", true},
      {"Done!", false},
      {"Which one?\xE2\x80\x8B", false},  // U+200B is not white space
      {"Which one?]", false},
  };
  for (auto [text, question] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tovri::ends_with_question(text), question);
  }
}

}  // namespace
