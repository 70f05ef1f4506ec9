/*
 * Builds the scripts the shell runs in app pages and reads the posts those pages send back. A
 * post's text goes through BoundedPost, which forwards nlohmann's reader events to its DOM builder
 * but drops anything nested past MAX_CALL_DEPTH within a message. As each message ends, it records
 * whether something was dropped, so parse_page_post can pair every message with its flag before
 * message_of checks the token, id, command and arguments.
 */
#include "shell/page_bridge.hpp"

#include <utility>

#include "shell/invalid_args.hpp"

namespace tovri {

std::string json_text(const Json& value) {
  // Compact text with non-ASCII kept as is; invalid UTF-8 is replaced instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string page_bridge_script(std::string_view source, std::string_view label,
                               std::string_view token) {
  // Inside a function of its own, so the page's scripts see nothing of it but `__TOVRI__`.
  return "(() => {\n" + std::string(source) + "\n" + std::string(PAGE_BRIDGE_ENTRY) + "(window, " +
         json_text(Json(std::string(token))) + ", " + json_text(Json(std::string(label))) +
         ");\n})();\n";
}

bool is_app_page(std::string_view uri) {
  const std::string prefix = std::string(APP_ORIGIN) + "/";
  // substr clamps to the view's size, so a shorter uri just compares unequal.
  return uri.substr(0, prefix.size()) == prefix;
}

std::string app_page_url(std::string_view page) {
  if (is_app_page(page)) return std::string(page);
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return std::string(APP_ORIGIN) + "/" + std::string(page);
}

namespace {

// A message that fails the token or id check is dropped silently with nullopt. Once token and id
// pass, a bad command or bad args still yields a message with `error` set, so the caller can
// answer it.
std::optional<PageMessage> message_of(Json& message, std::string_view token, bool too_deep) {
  if (!message.is_object()) return std::nullopt;
  auto sent_token = message.find("token");
  if (sent_token == message.end() || !sent_token->is_string() ||
      sent_token->get<std::string>() != token) {
    return std::nullopt;
  }
  PageMessage out;
  auto id = message.find("id");
  if (id != message.end()) {
    if (!id->is_number_integer()) return std::nullopt;
    out.id = id->get<std::int64_t>();
  }
  auto cmd = message.find("cmd");
  auto args = message.find("args");
  if (cmd == message.end() || !cmd->is_string() || cmd->get<std::string>().empty()) {
    out.error = "invalid command call: no command name";
    return out;
  }
  out.cmd = cmd->get<std::string>();
  if (too_deep) {
    out.args = Json::object();
    out.error = invalid_args("", out.cmd,
                             "nested deeper than " + std::to_string(MAX_CALL_DEPTH) + " levels");
  } else if (args == message.end() || args->is_null()) {
    out.args = Json::object();
  } else if (args->is_object()) {
    // Moving is fine: `message` belongs to the post, which parse_page_post discards afterwards.
    out.args = std::move(*args);
  } else {
    out.error = invalid_args("", out.cmd, "expected an object");
  }
  return out;
}

// Builds the post as nlohmann's own reader does, but leaves out (as a null) each array or object
// below MAX_CALL_DEPTH levels of its message as it is read, so nothing deep is ever built or
// copied, at the cost of a counter. `too_deep` says, message by message in the order they end,
// whether something was left out of it.
class BoundedPost {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
  // `message_depth` is the depth at which a message ends: 1 when the post is an array of messages,
  // 0 when the post is the message.
  BoundedPost(Json& root, int message_depth, std::vector<bool>& too_deep)
      : dom_(root, false), message_depth_(message_depth), too_deep_(too_deep) {}

  bool null() {
    return scalar([&] { return dom_.null(); });
  }
  bool boolean(bool v) {
    return scalar([&] { return dom_.boolean(v); });
  }
  bool number_integer(Json::number_integer_t v) {
    return scalar([&] { return dom_.number_integer(v); });
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    return scalar([&] { return dom_.number_unsigned(v); });
  }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return scalar([&] { return dom_.number_float(v, s); });
  }
  bool string(Json::string_t& v) {
    return scalar([&] { return dom_.string(v); });
  }
  bool binary(Json::binary_t& v) {
    return scalar([&] { return dom_.binary(v); });
  }
  // Keys inside a skipped container are swallowed along with their values.
  bool key(Json::string_t& v) { return skipped_ > 0 || dom_.key(v); }
  bool start_object(std::size_t size) {
    return open([&] { return dom_.start_object(size); });
  }
  bool start_array(std::size_t size) {
    return open([&] { return dom_.start_array(size); });
  }
  bool end_object() {
    return close([&] { return dom_.end_object(); });
  }
  bool end_array() {
    return close([&] { return dom_.end_array(); });
  }
  template <class Exception>
  bool parse_error(std::size_t at, const std::string& token, const Exception& ex) {
    return dom_.parse_error(at, token, ex);
  }

 private:
  template <class Step>
  bool scalar(Step step) {
    if (skipped_ > 0) return true;
    // A scalar at message depth is a whole message of its own (say `5` in an array), so it still
    // records a flag and keeps `too_deep` aligned with the array's elements.
    if (depth_ == message_depth_) ended_message();
    return step();
  }
  template <class Step>
  bool open(Step step) {
    // Example with an array post: the message object opens at depth_ 2, so its 513th level opens
    // at depth_ 514. A further open sees 514 - 1 = 513 and is skipped.
    if (skipped_ > 0 || depth_ - message_depth_ >= static_cast<int>(MAX_CALL_DEPTH)) {
      ++skipped_;
      deep_ = true;
      return true;
    }
    ++depth_;
    return step();
  }
  template <class Step>
  bool close(Step step) {
    // Only the close of the outermost skipped container reaches dom_.null(), leaving one null in
    // its place. depth_ is untouched because skipped opens never raised it.
    if (skipped_ > 0) return --skipped_ > 0 || dom_.null();
    --depth_;
    if (depth_ == message_depth_) ended_message();
    return step();
  }
  // deep_ is reset here so the next message starts with a clean flag.
  void ended_message() { too_deep_.push_back(std::exchange(deep_, false)); }

  Dom dom_;
  int message_depth_;
  std::vector<bool>& too_deep_;
  int depth_ = 0;
  int skipped_ = 0;
  bool deep_ = false;
};

Json parse_bounded_post(std::string_view text, std::vector<bool>& too_deep) {
  const auto first = text.find_first_not_of(" \t\r\n");
  Json root;
  // The first non-blank character decides the message depth: '[' means the post is an array of
  // messages.
  BoundedPost reader(root, first != std::string_view::npos && text[first] == '[' ? 1 : 0, too_deep);
  // On a parse error the discarded value is neither array nor object, so no message comes out of
  // it.
  if (!Json::sax_parse(text, &reader)) return Json(Json::value_t::discarded);
  return root;
}

}  // namespace

std::vector<PageMessage> parse_page_post(std::string_view text, std::string_view token) {
  std::vector<bool> too_deep;
  auto post = parse_bounded_post(text, too_deep);
  std::vector<PageMessage> out;
  if (post.is_array()) {
    out.reserve(post.size());
    std::size_t index = 0;
    for (auto& message : post) {
      // Bounds-checked so a missing flag counts as not too deep.
      const bool deep = index < too_deep.size() && too_deep[index];
      ++index;
      if (auto parsed = message_of(message, token, deep)) out.push_back(std::move(*parsed));
    }
  } else if (auto parsed = message_of(post, token, !too_deep.empty() && too_deep.back())) {
    out.push_back(std::move(*parsed));
  }
  return out;
}

std::string answer_script(std::int64_t id, bool ok, std::string_view text) {
  // The `&&` guard makes the script do nothing on a page where the bridge is not installed.
  return "window.__TOVRI__&&window.__TOVRI__.__answer(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + json_text(Json(std::string(text))) + ")";
}

std::string event_script(std::string_view event, const Json& payload) {
  return event_script_text(event, json_text(payload));
}

std::string event_script_text(std::string_view event, std::string_view payload_json) {
  // payload_json is quoted as a JSON string rather than spliced in as code, so the page receives
  // it as text.
  return "window.__TOVRI__&&window.__TOVRI__.__event(" + json_text(Json(std::string(event))) + "," +
         json_text(Json(std::string(payload_json))) + ")";
}

std::optional<FacilityCommand> split_facility_key(std::string_view cmd) {
  constexpr std::string_view PREFIX = "plugin:";
  if (cmd.substr(0, PREFIX.size()) != PREFIX) return std::nullopt;
  cmd.remove_prefix(PREFIX.size());
  const auto bar = cmd.find('|');
  // "plugin:store|load" gives {"store", "load"}; "plugin:store" gives {"store", ""}.
  if (bar == std::string_view::npos) return FacilityCommand{std::string(cmd), {}};
  return FacilityCommand{std::string(cmd.substr(0, bar)), std::string(cmd.substr(bar + 1))};
}

}  // namespace tovri
