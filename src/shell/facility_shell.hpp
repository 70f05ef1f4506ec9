#pragma once
// What the facilities the shell runs itself (shell/facilities/) may ask of the shell: its
// configuration, the pages' listeners and events, the stores, the loop, the process. The shell on
// the GTK module is one; the handlers see no more of it than this.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/facility.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/settings_store.hpp"
#include "shell/shell.hpp"

namespace tovri {

// Every call comes on the loop thread.
class FacilityShell {
 public:
  virtual const ShellConfig& config() const = 0;

  // A listener of `view` for `event`, by the id the page unlistens with; only the view that
  // listened may remove it.
  virtual std::uint64_t add_listener(std::uint64_t view, std::string event) = 0;
  virtual void remove_listener(std::uint64_t view, std::uint64_t id) = 0;
  // Raises `event` on the web views of `label` (every view when empty) that listen.
  virtual void deliver_event(const std::string& label, const std::string& event,
                             const Json& payload) = 0;

  virtual SettingsStores& stores() = 0;
  // The global shortcuts, made at the first use with `post` as their way to the loop.
  virtual GlobalShortcuts& shortcuts(GlobalShortcuts::Post post) = 0;
  virtual const GlobalShortcuts* shortcuts_made() const = 0;

  // Hands `work` to the loop thread, after `delay_ms`; false when the loop has ended.
  virtual bool post(unsigned delay_ms, std::function<void()> work) = 0;
  virtual void exit(int code) = 0;
  // Frees the single-instance socket, so a process that takes this one's place can claim it.
  virtual void release_instance() = 0;

 protected:
  ~FacilityShell() = default;
};

// The answer to a facility command the shell runs itself: `ok` with the JSON result or `error`
// with the text, once, before its handler returns (the shell's handlers all answer at once).
struct ShellReply {
  const CommandCall& call;
  void ok(const Json& value) const { call.resolve(value); }
  void error(const std::string& text) const { call.reject(text); }
};

using ShellFacilityCall = FacilityCall<FacilityShell, ShellReply>;
using ShellFacilityHandlers = FacilityHandlers<ShellFacilityCall>;

}  // namespace tovri
