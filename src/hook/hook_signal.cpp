#include "hook/hook_signal.hpp"

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tovri {

const std::string* string_member(const nlohmann::json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

std::optional<long long> attempt_number(const nlohmann::json& payload) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find("attempt_number");
  if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
  const long long n = it->get<long long>();
  if (n < 1) return std::nullopt;
  return n;
}

bool ends_with_question(std::string_view message) {
  std::size_t end = message.size();
  while (end > 0) {
    auto [c, start] = last_code_point(message, end);
    // Closing quotes and markdown emphasis after the question mark still end a question.
    const bool trailing = is_white_space(c) || c == U'"' || c == U'\'' || c == U')' || c == U'*' ||
                          c == U'_' || c == U'`';
    if (!trailing) return c == U'?' || c == U'\uFF1F';
    end = start;
  }
  return false;
}

std::optional<PetSignal> hook_signal(std::string_view event, const nlohmann::json& payload) {
  if (event == "start") return PetSignal{"start", std::nullopt};
  if (event == "stop") {
    const std::string* last = string_member(payload, "last_assistant_message");
    return PetSignal{last != nullptr && ends_with_question(*last) ? "ask" : "done", std::nullopt};
  }
  if (event == "error") {
    // Current Claude Code names the failure kind `error`; older clients `error_type`.
    const std::string* kind = string_member(payload, "error_type");
    if (kind == nullptr) kind = string_member(payload, "error");
    return PetSignal{"error", kind ? std::optional<std::string>(*kind) : std::nullopt};
  }
  if (event == "notify") {
    const std::string* type = string_member(payload, "notification_type");
    if (type == nullptr) return std::nullopt;
    // A prompt's permission request reached the pet as it was made (`permission`); this
    // notification follows seconds later and would turn a choice into a permission.
    if (*type == "permission_prompt") return std::nullopt;
    // Sent after a while of waiting for the user, as after an Esc, which sends nothing itself.
    if (*type == "idle_prompt") return PetSignal{"stopped", std::nullopt};
    if (*type == "agent_needs_input") return PetSignal{"ask", std::nullopt};
    if (*type == "elicitation_dialog" || *type == "elicitation_url_dialog")
      return PetSignal{"choose", std::nullopt};
    return std::nullopt;
  }
  if (event == "interrupt") return PetSignal{"stopped", std::nullopt};
  if (event == "permission") {
    // Claude Code asks its questions with choices through a tool that needs the user too.
    const std::string* tool = string_member(payload, "tool_name");
    const bool choice = tool != nullptr && *tool == "AskUserQuestion";
    return PetSignal{choice ? "choose" : "permission", std::nullopt};
  }
  if (event == "end") return PetSignal{"stopped", std::nullopt};
  if (event == "model") {
    // Codex after each model call. A failed one is retried or ends the turn without a Stop:
    // which, the pet learns from what follows (a `retry`), so it goes as `failed` with its attempt.
    const std::string* status = string_member(payload, "status");
    if (status == nullptr) return std::nullopt;
    if (*status == "failed") {
      auto attempt = attempt_number(payload);
      return PetSignal{
          "failed", attempt ? std::optional<std::string>(std::to_string(*attempt)) : std::nullopt};
    }
    if (*status == "cancelled") return PetSignal{"stopped", std::nullopt};
    return std::nullopt;
  }
  if (event == "request") {
    // Codex before each model call: only a repeated attempt says something (the last failure
    // was not the end).
    auto attempt = attempt_number(payload);
    if (attempt && *attempt > 1) return PetSignal{"retry", std::nullopt};
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tovri
