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

// Reads a call's arguments into a record, by key; keeps the first argument that does not fit.
// A record says how it is read with `static void read(ArgReader&, Record&)`.
class ArgReader {
 public:
  ArgReader(const nlohmann::json& args, std::string_view command)
      : args_(args), command_(command) {}

  template <class T>
  ArgReader& take(const char* key, T& out) {
    if (problem_) return *this;
    auto found = args_.find(key);
    if (auto problem = read_value(found == args_.end() ? nullptr : &*found, out)) {
      problem_ = invalid_args(key, command_, *problem);
    }
    return *this;
  }

  Status status() const {
    if (problem_) return Error{*problem_};
    return {};
  }

 private:
  using Problem = std::optional<std::string_view>;

  static Problem read_value(const nlohmann::json* value, std::string& out) {
    if (value == nullptr || !value->is_string()) return "expected a text";
    out = value->get<std::string>();
    return std::nullopt;
  }
  static Problem read_value(const nlohmann::json* value, bool& out) {
    if (value == nullptr || !value->is_boolean()) return "expected a boolean";
    out = value->get<bool>();
    return std::nullopt;
  }
  static Problem read_value(const nlohmann::json* value, double& out) {
    if (value == nullptr || !value->is_number()) return "expected a number";
    out = value->get<double>();
    if (!std::isfinite(out)) return "not finite";
    return std::nullopt;
  }
  static Problem read_value(const nlohmann::json* value, std::int64_t& out) {
    if (value == nullptr || !value->is_number_integer()) return "expected a whole number";
    out = value->get<std::int64_t>();
    return std::nullopt;
  }
  // Anything, or null when it is not there.
  static Problem read_value(const nlohmann::json* value, nlohmann::json& out) {
    out = value == nullptr ? nlohmann::json() : *value;
    return std::nullopt;
  }
  // Not there (or null) is nothing; anything else is read as T.
  template <class T>
  static Problem read_value(const nlohmann::json* value, std::optional<T>& out) {
    if (value == nullptr || value->is_null()) {
      out.reset();
      return std::nullopt;
    }
    T read{};
    if (auto problem = read_value(value, read)) return problem;
    out = std::move(read);
    return std::nullopt;
  }

  const nlohmann::json& args_;
  std::string_view command_;
  std::optional<std::string> problem_;
};

// The arguments of `call` as the record `Args`, or the invalid-args text.
template <class Args, class Call>
Result<Args> read_args(const Call& call) {
  Args args{};
  ArgReader reader(call.args, call.command);
  Args::read(reader, args);
  if (auto status = reader.status(); !status) return status.failure();
  return args;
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
