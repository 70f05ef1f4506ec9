// The two-button message dialog of the pages: modal to the calling window, answered later on the
// loop thread, so the page and the other windows keep running while it is open.
#include "shell/gtk/message_dialog.hpp"

#include <cstddef>
#include <string_view>
#include <utility>

namespace tovri::gtk {

namespace {

struct PendingDialog {
  std::function<void(bool)> answered;
  bool done = false;

  void answer(bool ok) {
    if (done) return;
    done = true;
    answered(ok);
  }
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  static_cast<PendingDialog*>(data)->answer(response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Closed without a choice, or taken down with its parent window: the other button.
void on_destroy(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  pending->answer(false);
  delete pending;
}

// Button labels are mnemonics: an underscore of the page's text is kept as written.
std::string literal_label(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Pango may break Korean between any two syllables, which splits a word over two lines: each run
// of text between spaces is kept on one line, so lines break only where the text has a space.
void keep_words_whole(GtkLabel* label) {
  const std::string_view text = gtk_label_get_text(label);
  PangoAttrList* attrs = pango_attr_list_new();
  for (std::size_t start = 0; start < text.size();) {
    if (is_space(text[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && !is_space(text[end])) ++end;
    PangoAttribute* whole = pango_attr_allow_breaks_new(FALSE);
    whole->start_index = static_cast<guint>(start);
    whole->end_index = static_cast<guint>(end);
    pango_attr_list_insert(attrs, whole);
    start = end;
  }
  gtk_label_set_attributes(label, attrs);
  pango_attr_list_unref(attrs);
}

void keep_words_whole_in(GtkWidget* area) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* child = children; child != nullptr; child = child->next) {
    if (GTK_IS_LABEL(child->data)) keep_words_whole(GTK_LABEL(child->data));
  }
  g_list_free(children);
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageDialogText& text,
                         std::function<void(bool)> answered) {
  // The texts go in as arguments of "%s", never as a format or markup.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text.title.c_str());
  keep_words_whole_in(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
  gtk_dialog_add_button(GTK_DIALOG(dialog), literal_label(text.cancel_label).c_str(),
                        GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), literal_label(text.ok_label).c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_position(GTK_WINDOW(dialog),
                          parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);

  auto* pending = new PendingDialog{std::move(answered)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), pending);
  gtk_widget_show_all(dialog);
  // Enter chooses the OK button, Escape the other.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace tovri::gtk
