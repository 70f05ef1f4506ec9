#include "host/agent_batch.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tovri {

namespace {

constexpr std::chrono::milliseconds FAILURE_MARGIN{3000};
constexpr std::chrono::milliseconds FIRST_BACKOFF{220};
constexpr long long LAST_DOUBLED_ATTEMPT = 7;

std::string text_member(const nlohmann::json& message, const char* key) {
  auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The page tells conversations apart the same way.
std::string conversation_key(const nlohmann::json& message) {
  const std::string agent = text_member(message, "agent");
  return std::to_string(agent.size()) + ':' + agent + text_member(message, "session");
}

std::string signal_of(const nlohmann::json& message) { return text_member(message, "signal"); }

// What the user sees: a bubble, and for `done` a count.
bool shows(const std::string& signal) {
  return signal == "done" || signal == "ask" || signal == "error" || signal == "permission" ||
         signal == "choose";
}

bool ends_work(const std::string& signal) {
  return signal == "done" || signal == "ask" || signal == "error" || signal == "stopped";
}

long long times_of(const nlohmann::json& message) {
  auto it = message.find("times");
  if (it == message.end() || !it->is_number_integer()) return 1;
  return std::max<long long>(it->get<long long>(), 1);
}

void set_times(nlohmann::json& message, long long times) {
  if (times > 1) message["times"] = times;
}

long long add_times(long long a, long long b) {
  return a > std::numeric_limits<long long>::max() - b ? std::numeric_limits<long long>::max()
                                                       : a + b;
}

// The attempt the relay put in a `failed` message's detail; the first when it names none.
long long attempt_of(const nlohmann::json& message) {
  const std::string text = text_member(message, "detail");
  long long attempt = 1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), attempt);
  if (error != std::errc() || end != text.data() + text.size() || attempt < 1) return 1;
  return attempt;
}

}  // namespace

std::chrono::milliseconds failure_grace(long long attempt) {
  const long long doublings = std::clamp<long long>(attempt, 1, LAST_DOUBLED_ATTEMPT) - 1;
  return FAILURE_MARGIN + FIRST_BACKOFF * (1LL << doublings);
}

void AgentBatch::add(nlohmann::json message, HookClock::time_point now) {
  std::string key = conversation_key(message);
  const std::string signal = signal_of(message);
  if (signal == "failed") {
    const auto until = now + failure_grace(attempt_of(message));
    message["signal"] = "error";
    message["detail"] = nullptr;
    auto it = std::find_if(failures_.begin(), failures_.end(),
                           [&](const Failure& f) { return f.key == key; });
    // A later attempt's failure replaces the earlier one: shown at most once.
    if (it != failures_.end()) {
      it->message = std::move(message);
      it->until = until;
    } else {
      failures_.push_back(Failure{std::move(key), std::move(message), until});
    }
    return;
  }
  if (signal == "retry") {
    forget_failure(key);
    // The dots go on.
    message["signal"] = "start";
  } else if (signal == "start" || signal == "stopped" || signal == "error") {
    // A new prompt, the session's end or another failure: the agent has given up.
    show_failure(key);
  } else if (shows(signal)) {
    // The agent went on after the failure: it recovered.
    forget_failure(key);
  }
  hold(key, std::move(message));
}

void AgentBatch::hold(const std::string& key, nlohmann::json message) {
  auto it =
      std::find_if(held_.begin(), held_.end(), [&](const Conversation& c) { return c.key == key; });
  if (it == held_.end()) {
    held_.push_back(Conversation{key, {}});
    it = std::prev(held_.end());
  }
  auto& list = it->messages;
  const std::string signal = signal_of(message);
  while (!list.empty()) {
    nlohmann::json& last = list.back();
    const std::string before = signal_of(last);
    // A start whose work ends in the same batch would show dots for no time at all.
    if (before == "start" && (signal == "start" || ends_work(signal))) {
      list.pop_back();
      continue;
    }
    if (signal == "stopped" && ends_work(before)) return;  // ended already
    if (before == signal) {
      // The same reaction again: shown once, counted as often as it came.
      const long long times = shows(signal) ? add_times(times_of(last), times_of(message)) : 1;
      last = std::move(message);
      set_times(last, times);
      return;
    }
    break;
  }
  list.push_back(std::move(message));
  if (list.size() <= MAX_HELD_PER_CONVERSATION) return;
  // Full: an entry folds into a later one of its kind (the newest first), else the oldest that
  // shows nothing goes. There are fewer kinds that show than room, so nothing shown is lost.
  auto fold = [&](std::vector<nlohmann::json>::iterator from,
                  std::vector<nlohmann::json>::iterator into) {
    if (shows(signal_of(*into))) set_times(*into, add_times(times_of(*from), times_of(*into)));
    list.erase(from);
  };
  auto newest = std::prev(list.end());
  auto same = std::find_if(list.begin(), newest,
                           [&](const nlohmann::json& m) { return signal_of(m) == signal; });
  if (same != newest) {
    fold(same, newest);
    return;
  }
  for (auto a = list.begin(); a != newest; ++a) {
    auto b = std::find_if(std::next(a), newest,
                          [&](const nlohmann::json& m) { return signal_of(m) == signal_of(*a); });
    if (b != newest) {
      fold(a, b);
      return;
    }
  }
  auto quiet = std::find_if(list.begin(), newest,
                            [](const nlohmann::json& m) { return !shows(signal_of(m)); });
  list.erase(quiet != newest ? quiet : list.begin());
}

void AgentBatch::show_failure(const std::string& key) {
  auto it = std::find_if(failures_.begin(), failures_.end(),
                         [&](const Failure& f) { return f.key == key; });
  if (it == failures_.end()) return;
  nlohmann::json message = std::move(it->message);
  failures_.erase(it);
  hold(key, std::move(message));
}

void AgentBatch::forget_failure(const std::string& key) {
  std::erase_if(failures_, [&](const Failure& f) { return f.key == key; });
}

std::optional<HookClock::time_point> AgentBatch::batch_due() const {
  if (held_.empty()) return std::nullopt;
  if (!last_taken_ || held_.size() >= max_) return HookClock::time_point::min();
  return *last_taken_ + interval_;
}

std::optional<HookClock::time_point> AgentBatch::due() const {
  auto when = batch_due();
  for (const auto& f : failures_) {
    if (!when || f.until < *when) when = f.until;
  }
  return when;
}

std::vector<nlohmann::json> AgentBatch::take(HookClock::time_point now) {
  // Failures whose grace has passed without a retry are final.
  std::vector<std::string> final_keys;
  for (const auto& f : failures_) {
    if (f.until <= now) final_keys.push_back(f.key);
  }
  for (const auto& key : final_keys) show_failure(key);

  std::vector<nlohmann::json> out;
  const auto when = batch_due();
  if (!when || now < *when) return out;
  for (auto& conversation : held_) {
    for (auto& message : conversation.messages) out.push_back(std::move(message));
  }
  held_.clear();
  last_taken_ = now;
  return out;
}

}  // namespace tovri
