#include "shell/page_bridge.hpp"

#include "shell/invalid_args.hpp"

namespace tovri {

namespace {

// The bridge: promises matched to answers by id, listeners kept in the page, the transport
// captured before any page script runs.
constexpr std::string_view BRIDGE_SOURCE = R"JS((() => {
  if (window.__TOVRI__ || location.protocol !== "tovri:" || location.host !== "localhost") return;
  // The desktop's own one-way post where its web processes offer one, else the script message
  // handler; taken off the window before any page script runs.
  const direct = window.__TOVRI_POST__;
  delete window.__TOVRI_POST__;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovri;
  if (typeof direct !== "function" && !handler) return;
  const post = typeof direct === "function" ? direct : handler.postMessage.bind(handler);
  const token = @TOKEN@;
  const pending = new Map();
  const listeners = new Map();
  const later = window.queueMicrotask.bind(window);
  let next = 1;
  // The calls a page makes at one go leave as one post: each post crossing to the host wakes
  // both processes, and the host answers a post at one go too.
  let queued = [];
  const flush = () => {
    const batch = queued;
    queued = [];
    try {
      post(batch.length === 1 ? batch[0].text : "[" + batch.map((m) => m.text).join(",") + "]");
    } catch (e) {
      for (const m of batch) {
        const call = pending.get(m.id);
        pending.delete(m.id);
        if (call) call.reject(String(e));
      }
    }
  };
  const queue = (message) => {
    if (queued.length === 0) later(flush);
    queued.push(message);
  };
  const messageText = (id, cmd, args) =>
    JSON.stringify({ id, cmd: String(cmd), args: args === undefined ? {} : args, token });
  const send = (cmd, args) => new Promise((resolve, reject) => {
    const id = next++;
    let message;
    try {
      message = messageText(id, cmd, args);
    } catch (e) {
      return reject(String(e));
    }
    pending.set(id, { resolve, reject });
    queue({ id, text: message });
  });
  const bridge = {
    label: @LABEL@,
    invoke: (cmd, args) => send(cmd, args),
    // Nothing comes back, not even an error: for calls made many times a second whose answer
    // nobody waits for. In order with the invoked calls.
    notify: (cmd, args) => {
      queue({ text: messageText(undefined, cmd, args) });
    },
    listen: (event, handler) => send("plugin:event|listen", { event }).then((id) => {
      listeners.set(id, { event, handler });
      return id;
    }),
    unlisten: (event, id) => {
      listeners.delete(id);
      return send("plugin:event|unlisten", { event, id }).then(() => undefined);
    },
    __answer: (id, ok, text) => {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (!ok) return call.reject(text);
      let value = null;
      try { value = JSON.parse(text); } catch (e) { return call.reject(String(e)); }
      call.resolve(value);
    },
    __event: (event, text) => {
      const payload = JSON.parse(text);
      for (const [id, entry] of listeners) {
        if (entry.event !== event) continue;
        try { entry.handler({ event, id, payload }); } catch (e) { setTimeout(() => { throw e; }); }
      }
    },
  };
  Object.defineProperty(window, "__TOVRI__", { value: Object.freeze(bridge) });
})();
)JS";

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string page_bridge_script(std::string_view label, std::string_view token) {
  std::string script(BRIDGE_SOURCE);
  replace_all(script, "@TOKEN@", json_text(Json(std::string(token))));
  replace_all(script, "@LABEL@", json_text(Json(std::string(label))));
  return script;
}

bool is_app_page(std::string_view uri) {
  const std::string prefix = std::string(APP_ORIGIN) + "/";
  return uri.substr(0, prefix.size()) == prefix;
}

std::string app_page_url(std::string_view page) {
  if (is_app_page(page)) return std::string(page);
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return std::string(APP_ORIGIN) + "/" + std::string(page);
}

namespace {

std::optional<PageMessage> message_of(Json& message, std::string_view token) {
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
  if (args == message.end() || args->is_null()) {
    out.args = Json::object();
  } else if (args->is_object()) {
    out.args = std::move(*args);
  } else {
    out.error = invalid_args("", out.cmd, "expected an object");
  }
  return out;
}

}  // namespace

std::optional<PageMessage> parse_page_message(std::string_view text, std::string_view token) {
  auto message = Json::parse(text, nullptr, false);
  return message_of(message, token);
}

std::vector<PageMessage> parse_page_post(std::string_view text, std::string_view token) {
  auto post = Json::parse(text, nullptr, false);
  std::vector<PageMessage> out;
  if (post.is_array()) {
    out.reserve(post.size());
    for (auto& message : post) {
      if (auto parsed = message_of(message, token)) out.push_back(std::move(*parsed));
    }
  } else if (auto parsed = message_of(post, token)) {
    out.push_back(std::move(*parsed));
  }
  return out;
}

std::string answer_script(std::int64_t id, bool ok, std::string_view text) {
  return "window.__TOVRI__&&window.__TOVRI__.__answer(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + json_text(Json(std::string(text))) + ")";
}

std::string event_script(std::string_view event, const Json& payload) {
  return event_script_text(event, json_text(payload));
}

std::string event_script_text(std::string_view event, std::string_view payload_json) {
  return "window.__TOVRI__&&window.__TOVRI__.__event(" + json_text(Json(std::string(event))) + "," +
         json_text(Json(std::string(payload_json))) + ")";
}

std::optional<FacilityCommand> split_facility_key(std::string_view cmd) {
  constexpr std::string_view PREFIX = "plugin:";
  if (cmd.substr(0, PREFIX.size()) != PREFIX) return std::nullopt;
  cmd.remove_prefix(PREFIX.size());
  const auto bar = cmd.find('|');
  if (bar == std::string_view::npos) return FacilityCommand{std::string(cmd), {}};
  return FacilityCommand{std::string(cmd.substr(0, bar)), std::string(cmd.substr(bar + 1))};
}

}  // namespace tovri
