/*
 * Implements a page command's call object and the permission check for facilities. Copies of a
 * call share one State, so only the first resolve or reject among them reaches the answer
 * callback.
 */
#include <atomic>

#include "shell/shell.hpp"

namespace tovri {

struct CommandCall::State {
  Answer answer;
  std::atomic<bool> answered{false};
};

CommandCall::CommandCall(std::string name, Json args, std::string label, Answer answer)
    : name_(std::move(name)),
      args_(std::move(args)),
      label_(std::move(label)),
      state_(std::make_shared<State>()) {
  state_->answer = std::move(answer);
}

void CommandCall::resolve(const Json& value) const {
  // exchange sets the flag and returns its old value in one step, so two threads answering at once
  // cannot both get through.
  if (state_->answered.exchange(true)) return;
  if (state_->answer) state_->answer(true, value.dump());
}

void CommandCall::resolve_json_text(const std::string& json) const {
  if (state_->answered.exchange(true)) return;
  if (state_->answer) state_->answer(true, json);
}

void CommandCall::resolve_ordered(const nlohmann::ordered_json& value) const {
  if (state_->answered.exchange(true)) return;
  if (state_->answer) state_->answer(true, value.dump());
}

void CommandCall::reject(const std::string& error) const {
  if (state_->answered.exchange(true)) return;
  if (state_->answer) state_->answer(false, error);
}

bool CommandCall::answered() const { return state_->answered.load(); }

bool facility_allowed(const PermissionTable& table, std::string_view key, std::string_view label,
                      bool app_origin) {
  // A facility runs only for app-origin pages, and only when some grant under its key lists the
  // calling window's label exactly.
  if (!app_origin) return false;
  auto it = table.find(std::string(key));
  if (it == table.end()) return false;
  for (const auto& grant : it->second) {
    for (const auto& window : grant.windows) {
      if (window == label) return true;
    }
  }
  return false;
}

}  // namespace tovri
