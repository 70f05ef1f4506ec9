#include "host/agent_batch.hpp"

#include <algorithm>

namespace tovri {

namespace {

std::string text_member(const nlohmann::json& message, const char* key) {
  auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The page tells conversations apart the same way.
std::string conversation_key(const nlohmann::json& message) {
  const std::string agent = text_member(message, "agent");
  return std::to_string(agent.size()) + ':' + agent + text_member(message, "session");
}

}  // namespace

void AgentBatch::add(nlohmann::json message) {
  std::string key = conversation_key(message);
  auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == key; });
  if (it != held_.end()) {
    it->second = std::move(message);
  } else if (held_.size() < max_) {
    held_.emplace_back(std::move(key), std::move(message));
  }
}

std::optional<HookClock::time_point> AgentBatch::due() const {
  if (held_.empty()) return std::nullopt;
  if (!last_taken_) return HookClock::time_point::min();
  return *last_taken_ + interval_;
}

std::vector<nlohmann::json> AgentBatch::take(HookClock::time_point now) {
  std::vector<nlohmann::json> out;
  const auto when = due();
  if (!when || now < *when) return out;
  out.reserve(held_.size());
  for (auto& [key, message] : held_) out.push_back(std::move(message));
  held_.clear();
  last_taken_ = now;
  return out;
}

}  // namespace tovri
