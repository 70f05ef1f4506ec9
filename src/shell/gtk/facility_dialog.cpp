// The dialog facility: plugin:dialog|message, a two-button message dialog modal to the calling
// window; the answer is true when its first (OK) button was chosen.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/message_dialog.hpp"

namespace tovri::gtk {

namespace {

// The text argument `key`, or nothing after answering with the invalid-args text.
std::optional<std::string> text_arg(const FacilityCall& call, std::string_view key) {
  auto found = call.args.find(std::string(key));
  if (found == call.args.end() || !found->is_string()) {
    call.reject_args(key, "expected a text");
    return std::nullopt;
  }
  return found->get<std::string>();
}

void message(const FacilityCall& call) {
  MessageDialogText text;
  for (auto [key, out] :
       {std::pair{"title", &text.title}, std::pair{"message", &text.message},
        std::pair{"okLabel", &text.ok_label}, std::pair{"cancelLabel", &text.cancel_label}}) {
    auto value = text_arg(call, key);
    if (!value) return;
    *out = std::move(*value);
  }
  WebWindow* window = call.window();
  FacilityReply reply = call.reply;
  show_message_dialog(window != nullptr ? window->window : nullptr, text,
                      [reply](bool ok) { reply.ok(Json(ok)); });
}

}  // namespace

extern const FacilityCommands DIALOG_FACILITY;
const FacilityCommands DIALOG_FACILITY{
    {"message", message},
};

}  // namespace tovri::gtk
