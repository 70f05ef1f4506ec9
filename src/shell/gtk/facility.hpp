#pragma once
// The facilities the GTK module runs for the pages (window, menu, tray, dialogs, ...): the call a
// handler gets, the reply it answers once, and the events it raises on a web view.
//
// A facility is its descriptor (facility_<name>.hpp, free of GTK) and its handlers beside it
// (facility_<name>.cpp). See "Adding a facility" in docs/page-bridge.md.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/facility.hpp"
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

// One facility command of a page (or the host's own window operation), allowed already, on the
// loop thread.
using FacilityCall = tovri::FacilityCall<GtkShell, FacilityReply>;
// The module's facilities: each handler file beside its descriptor registers one.
using ModuleFacilityHandlers = FacilityHandlers<FacilityCall>;

// The calling window; null once it is gone.
inline WebWindow* calling_window(const FacilityCall& call) {
  return find_window(call.shell, call.label);
}

// The module's `facility_call` of the ABI: 0 when the module has no such command.
int call_facility(GtkShell& shell, const char* facility, const char* command, std::uint64_t view,
                  const char* label, const Json& args, void* token);

// Runs a command of the module's facility `facility` with `reply`: false when there is none.
bool run_module_command(GtkShell& shell, std::string_view facility, std::string_view command,
                        std::uint64_t view, const std::string& label, const Json& args,
                        const FacilityReply& reply);

// Raises `event` with the JSON text `payload_json` on the web view `view` (its listeners of that
// event get it). Any thread.
void raise_event(GtkShell& shell, std::uint64_t view, std::string event, std::string payload_json);
void raise_event(GtkShell& shell, std::uint64_t view, std::string event, const Json& payload);

}  // namespace tovri::gtk
