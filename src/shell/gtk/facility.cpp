// Facility calls of the module: the reply that answers once, the events raised on a web view, and
// the dispatch through the module's table.
#include "shell/gtk/facility.hpp"

#include <atomic>
#include <exception>
#include <utility>

#include "shell/invalid_args.hpp"

namespace tovri::gtk {

namespace {

// Runs `work` on the loop thread: at once there, else as soon as the loop gets to it (never when
// the loop has ended).
void on_loop(GtkShell& shell, std::function<void()> work) {
  if (shell.loop_thread == std::this_thread::get_id()) {
    work();
    return;
  }
  struct Task {
    GtkShell* shell;
    std::function<void()> work;
  };
  auto run = [](gpointer data) -> gboolean {
    auto* task = static_cast<Task*>(data);
    if (!task->shell->ended.load()) task->work();
    return G_SOURCE_REMOVE;
  };
  auto drop = [](gpointer data) { delete static_cast<Task*>(data); };
  g_idle_add_full(G_PRIORITY_DEFAULT, run, new Task{&shell, std::move(work)}, drop);
}

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

struct FacilityReply::State {
  Sink sink;
  std::string name;  // "plugin:<facility>|<command>"
  std::atomic<bool> answered{false};

  ~State() {
    if (!answered.exchange(true)) sink(false, "command " + name + " gave no answer");
  }
};

FacilityReply::FacilityReply(Sink sink, std::string name) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
  state_->name = std::move(name);
}

void FacilityReply::ok(const Json& value) const { ok_text(dump(value)); }

void FacilityReply::ok_text(std::string json) const {
  if (!state_->answered.exchange(true)) state_->sink(true, std::move(json));
}

void FacilityReply::error(std::string text) const {
  if (!state_->answered.exchange(true)) state_->sink(false, std::move(text));
}

bool FacilityReply::answered() const { return state_->answered.load(); }

void FacilityCall::reject_args(std::string_view key, std::string_view problem) const {
  reply.error(invalid_args(key, command, problem));
}

FacilityHandler find_facility_command(std::string_view facility, std::string_view command) {
  const auto& table = module_facilities();
  auto entry = table.find(facility);
  if (entry == table.end()) return nullptr;
  auto found = entry->second->find(command);
  return found == entry->second->end() ? nullptr : found->second;
}

int call_facility(GtkShell& shell, const char* facility, const char* command, std::uint64_t view,
                  const char* label, const char* args_json, void* token) {
  const std::string_view facility_name = facility != nullptr ? facility : "";
  const std::string_view command_name = command != nullptr ? command : "";
  FacilityHandler handler = find_facility_command(facility_name, command_name);
  if (handler == nullptr) return 0;
  Json args = Json::parse(args_json != nullptr ? args_json : "{}", nullptr, false);
  if (!args.is_object()) args = Json::object();
  const std::string calling = label != nullptr ? label : "";
  std::string name = "plugin:" + std::string(facility_name) + "|" + std::string(command_name);
  // The host takes its answer on the loop thread.
  auto sink = [&shell, token](bool ok, std::string text) {
    on_loop(shell, [&shell, token, ok, text = std::move(text)] {
      shell.host.reply(shell.host.context, token, ok ? 1 : 0, text.c_str());
    });
  };
  const FacilityCall call{shell, command_name, args, view, calling, FacilityReply(sink, name)};
  try {
    handler(call);
  } catch (const std::exception& e) {
    call.reply.error("command " + name + " failed: " + e.what());
  }
  return 1;
}

void raise_event(GtkShell& shell, std::uint64_t view, std::string event, std::string payload_json) {
  on_loop(shell, [&shell, view, event = std::move(event), payload = std::move(payload_json)] {
    shell.host.raise(shell.host.context, view, event.c_str(), payload.c_str());
  });
}

void raise_event(GtkShell& shell, std::uint64_t view, std::string event, const Json& payload) {
  raise_event(shell, view, std::move(event), dump(payload));
}

}  // namespace tovri::gtk
