#pragma once
// The facilities the GTK module runs for the pages (window, menu, tray, dialogs, ...): the call a
// handler gets, the reply it answers once, and the events it raises on a web view.
//
// A facility is a table of its commands in a file of its own (facility_<name>.cpp) and one entry
// in module_facilities.cpp. See "Adding a facility" in docs/page-bridge.md.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/gtk_shell.hpp"

namespace tovri::gtk {

// The answer to one facility call. Copies share it; the first answer counts, later ones are
// dropped. Any thread: the answer is handed to the loop thread. A call whose last copy goes
// away unanswered is answered with an error, so the page never waits forever.
class FacilityReply {
 public:
  // Gets the answer: ok and the JSON text, or not ok and the error text.
  using Sink = std::function<void(bool ok, std::string text)>;
  FacilityReply(Sink sink, std::string name);

  void ok(const Json& value) const;
  // `json` is JSON text already: it reaches the page as it is.
  void ok_text(std::string json) const;
  void error(std::string text) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// One facility command of a page, allowed already, on the loop thread. The references live for
// the handler's call only: copy `args` and `reply` to answer later.
struct FacilityCall {
  GtkShell& shell;
  std::string_view command;
  const Json& args;          // an object
  std::uint64_t view;        // the calling web view (0 for the host's own window operations)
  const std::string& label;  // its window's label
  FacilityReply reply;

  // The calling window; null once it is gone.
  WebWindow* window() const { return find_window(shell, label); }
  // Answers with the shell's one "invalid args" text for the argument `key`.
  void reject_args(std::string_view key, std::string_view problem) const;
};

// Runs one command and answers `call.reply` once, now or later.
using FacilityHandler = void (*)(const FacilityCall& call);
// A facility: its commands by name.
using FacilityCommands = std::map<std::string_view, FacilityHandler>;

// The module's facilities by name (module_facilities.cpp).
const std::map<std::string_view, const FacilityCommands*>& module_facilities();

// The handler of "<facility>|<command>", or null.
FacilityHandler find_facility_command(std::string_view facility, std::string_view command);

// The module's `facility_call` of the ABI: 0 when the module has no such command.
int call_facility(GtkShell& shell, const char* facility, const char* command, std::uint64_t view,
                  const char* label, const char* args_json, void* token);

// Raises `event` with the JSON text `payload_json` on the web view `view` (its listeners of that
// event get it). Any thread.
void raise_event(GtkShell& shell, std::uint64_t view, std::string event, std::string payload_json);
void raise_event(GtkShell& shell, std::uint64_t view, std::string event, const Json& payload);

}  // namespace tovri::gtk
