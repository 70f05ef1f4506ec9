#pragma once
// A facility as the pages call it, "plugin:<facility>|<command>": its descriptor (its commands,
// each with its default grant), the records its arguments are read into, and the call a handler
// gets. Header only and free of GTK: the executable (on every platform), the shell and the GTK
// module all build it.
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "shell/arg_reader.hpp"
#include "shell/invalid_args.hpp"
#include "text/result.hpp"

namespace tovri {

// Who may call a command unless the host says otherwise: the app's pages, or the host alone (its
// own window operations, the shell's test host).
enum class Grant { pages, host };

struct CommandDescriptor {
  std::string_view name;
  Grant grant = Grant::pages;
};

// Where a facility's handlers run: in the shell itself, or in the GTK module.
enum class RunsIn { shell, module };

struct FacilityDescriptor {
  std::string_view name;
  RunsIn runs_in;
  std::span<const CommandDescriptor> commands;
  // Every shell has it; any other runs only when the host names it in AppSetup::facilities.
  bool always = false;
};

// "plugin:<facility>|<command>", as the pages send it.
inline std::string facility_key(std::string_view facility, std::string_view command) {
  std::string key = "plugin:";
  key += facility;
  key += '|';
  key += command;
  return key;
}

// One facility command of a page, allowed already, on the loop thread. `Shell` is the side that
// runs it; `Reply` answers it once with `ok(json)` or `error(text)`, now or later (copy it to
// answer later: the references live for the handler's call only).
template <class Shell, class Reply>
struct FacilityCall {
  Shell& shell;
  std::string_view facility;
  std::string_view command;
  const nlohmann::json& args;  // an object
  std::uint64_t view;          // the calling web view (0 for the host's own window operations)
  const std::string& label;    // its window's label
  Reply reply;
};

// Answers `call` with the one invalid-args text for the argument `key`.
template <class Call>
void reject_args(const Call& call, std::string_view key, std::string_view problem) {
  call.reply.error(invalid_args(key, call.command, problem));
}

// The arguments of `call` as the record `Args`, or the invalid-args text.
template <class Args, class Call>
Result<Args> read_args(const Call& call) {
  return read_command_args<Args>(call.args, call.command);
}

// A handler of one command: answers `call.reply` once.
template <class Call>
using FacilityHandler = void (*)(const Call& call);

// The handler that reads the record `Args` and hands it to `Run`, or answers with the
// invalid-args text.
template <class Call, class Args, void (*Run)(const Call&, const Args&)>
void with_args(const Call& call) {
  auto args = read_args<Args>(call);
  if (!args) return call.reply.error(args.error());
  Run(call, *args);
}

// The handlers of one facility's commands on one side (the shell or the module), in the handler
// file beside its descriptor. Each registers itself by the facility's name when it is made.
template <class Call>
class FacilityHandlers {
 public:
  using Commands = std::map<std::string_view, FacilityHandler<Call>>;

  FacilityHandlers(const FacilityDescriptor& facility, Commands commands)
      : facility_(facility), commands_(std::move(commands)) {
    registered()[facility_.name] = this;
  }
  FacilityHandlers(const FacilityHandlers&) = delete;
  FacilityHandlers& operator=(const FacilityHandlers&) = delete;

  const FacilityDescriptor& facility() const { return facility_; }
  const Commands& commands() const { return commands_; }

  // The facilities of this side, by name.
  static const std::map<std::string_view, const FacilityHandlers*>& all() { return registered(); }

  // The handler of `command` of `facility` on this side, or null.
  static FacilityHandler<Call> find(std::string_view facility, std::string_view command) {
    auto entry = registered().find(facility);
    if (entry == registered().end()) return nullptr;
    auto handler = entry->second->commands_.find(command);
    return handler == entry->second->commands_.end() ? nullptr : handler->second;
  }

 private:
  static std::map<std::string_view, const FacilityHandlers*>& registered() {
    static std::map<std::string_view, const FacilityHandlers*> table;
    return table;
  }

  const FacilityDescriptor& facility_;
  Commands commands_;
};

}  // namespace tovri
