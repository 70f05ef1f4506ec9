// The dialog facility's handler: plugin:dialog|message answers true when the dialog's first (OK)
// button was chosen.
#include "shell/descriptors/dialog.hpp"

#include "shell/gtk/facility.hpp"
#include "shell/gtk/message_dialog.hpp"

namespace tovri::gtk {

namespace {

void show_message(const FacilityCall& call, const MessageDialogArgs& args) {
  const MessageDialogText text{args.title, args.message, args.ok_label, args.cancel_label};
  WebWindow* window = calling_window(call);
  FacilityReply reply = call.reply;
  show_message_dialog(window != nullptr ? window->window : nullptr, text,
                      [reply](bool ok) { reply.ok(Json(ok)); });
}

const ModuleFacilityHandlers DIALOG_HANDLERS{
    DIALOG_FACILITY, {{"message", with_args<FacilityCall, MessageDialogArgs, show_message>}}};

}  // namespace

}  // namespace tovri::gtk
