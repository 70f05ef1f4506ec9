// Facility calls of the module: the reply that answers once, the events raised on a web view, and
// the dispatch through the module's table.
#include "shell/gtk/facility.hpp"

#include <atomic>
#include <exception>
#include <utility>

namespace tovri::gtk {

namespace {

// Runs `work` on the loop thread: at once there, else as soon as the loop gets to it (never when
// the loop has ended).
void on_loop(GtkShell& shell, std::function<void()> work) {
  // Already on the loop thread: runs inline, so an answer given there reaches the host before the
  // handler returns.
  if (shell.loop_thread == std::this_thread::get_id()) {
    work();
    return;
  }
  // The task lives on the heap until `drop` deletes it, which GLib calls when the idle source goes
  // away, whether `run` ran or not.
  struct Task {
    GtkShell* shell;
    std::function<void()> work;
  };
  auto run = [](gpointer data) -> gboolean {
    auto* task = static_cast<Task*>(data);
    // `ended` is read when the task runs, so work queued before the loop ended is skipped rather
    // than run.
    if (!task->shell->ended.load()) task->work();
    return G_SOURCE_REMOVE;
  };
  auto drop = [](gpointer data) { delete static_cast<Task*>(data); };
  g_idle_add_full(G_PRIORITY_DEFAULT, run, new Task{&shell, std::move(work)}, drop);
}

std::string dump(const Json& value) {
  // The replace handler swaps invalid UTF-8 for a replacement character instead of throwing, so a
  // page never misses an answer over bad text.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

struct FacilityReply::State {
  Sink sink;
  std::string name;  // "plugin:<facility>|<command>"
  std::atomic<bool> answered{false};

  // The last copy of a reply is going away: if nobody answered, the page gets this error instead
  // of waiting.
  ~State() {
    // exchange(true) makes exactly one of ok, error or this destructor reach the sink, even when
    // copies answer from different threads.
    if (!answered.exchange(true)) sink(false, "command " + name + " gave no answer");
  }
};

FacilityReply::FacilityReply(Sink sink, std::string name) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
  state_->name = std::move(name);
}

void FacilityReply::ok(const Json& value) const { ok_text(dump(value)); }

void FacilityReply::ok_text(std::string json) const {
  // A second answer sees true from the exchange and is dropped.
  if (!state_->answered.exchange(true)) state_->sink(true, std::move(json));
}

void FacilityReply::error(std::string text) const {
  if (!state_->answered.exchange(true)) state_->sink(false, std::move(text));
}

bool FacilityReply::answered() const { return state_->answered.load(); }

bool run_module_command(GtkShell& shell, std::string_view facility, std::string_view command,
                        std::uint64_t view, const std::string& label, const Json& args,
                        const FacilityReply& reply) {
  auto handler = ModuleFacilityHandlers::find(facility, command);
  if (handler == nullptr) return false;
  // Non-object arguments become an empty object, so handlers can rely on `args` being an object;
  // it is static so the reference outlives this call.
  static const Json NO_ARGS = Json::object();
  const FacilityCall call{shell, facility, command, args.is_object() ? args : NO_ARGS,
                          view,  label,    reply};
  // A throwing handler is answered with the error text; if it had already answered, this error is
  // dropped like any later answer.
  try {
    handler(call);
  } catch (const std::exception& e) {
    reply.error("command " + facility_key(facility, command) + " failed: " + e.what());
  }
  // True even after an exception: the command existed and has been answered.
  return true;
}

int call_facility(GtkShell& shell, const char* facility, const char* command, std::uint64_t view,
                  const char* label, const Json& args, void* token) {
  const std::string_view facility_name = facility != nullptr ? facility : "";
  const std::string_view command_name = command != nullptr ? command : "";
  // Checked before the reply is made: an unknown command would otherwise leave a reply unanswered,
  // and its destructor would send an error for a command the host should get as 0.
  if (ModuleFacilityHandlers::find(facility_name, command_name) == nullptr) return 0;
  // The host takes its answer on the loop thread.
  auto sink = [&shell, token](bool ok, std::string text) {
    // `text` is moved into the task so its c_str stays valid while the host reads it.
    on_loop(shell, [&shell, token, ok, text = std::move(text)] {
      shell.host.reply(shell.host.context, token, ok ? 1 : 0, text.c_str());
    });
  };
  // Copies a handler keeps share this reply's state, so an answer can still come after this
  // function returns.
  const FacilityReply reply(sink, facility_key(facility_name, command_name));
  return run_module_command(shell, facility_name, command_name, view, label != nullptr ? label : "",
                            args, reply)
             ? 1
             : 0;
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
