#pragma once
// The pages' message dialog with two labelled buttons.
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace tovri::gtk {

struct MessageDialogText {
  std::string title;
  std::string message;
  std::string ok_label;
  std::string cancel_label;
};

// Shows the dialog modal to `parent` (none: centred on the screen) and returns at once;
// `answered` runs once on the loop thread: true when the OK button was chosen, false for the
// other button, for closing the dialog and for the parent window going away.
void show_message_dialog(GtkWindow* parent, const MessageDialogText& text,
                         std::function<void(bool)> answered);

}  // namespace tovri::gtk
