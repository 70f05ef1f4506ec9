#pragma once
// The dialog facility: a two-button message dialog, modal to the calling window.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor DIALOG_COMMANDS[]{{"message"}};
inline constexpr FacilityDescriptor DIALOG_FACILITY{"dialog", RunsIn::module, DIALOG_COMMANDS};

struct MessageDialogArgs {
  std::string title, message, ok_label, cancel_label;
  static void read(ArgReader& r, MessageDialogArgs& a) {
    r.take("title", a.title)
        .take("message", a.message)
        .take("okLabel", a.ok_label)
        .take("cancelLabel", a.cancel_label);
  }
};

}  // namespace tovri
