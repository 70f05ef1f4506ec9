/*
 * Grabs desktop-wide keys for the accelerators a page registers and keeps each grab's id with the
 * accelerator text and the registering window's label. Key events come in on the desktop's thread
 * through a plain function, which reaches the object only through the process-wide ACTIVE pointer
 * set by the constructor. Registration goes through the list in order and stops at the first
 * failure.
 */
#include "shell/global_shortcuts.hpp"

#include <atomic>

#include "platform/global_keys.hpp"
#include "shell/accelerator.hpp"
#include "shell/invalid_args.hpp"

namespace tovri {

namespace {

// The desktop calls back through a plain function: the one facility of the process.
std::atomic<GlobalShortcuts::Post*> ACTIVE{nullptr};

}  // namespace

GlobalShortcuts::GlobalShortcuts(Post post) : post_(std::move(post)) { ACTIVE.store(&post_); }

GlobalShortcuts::~GlobalShortcuts() {
  // Cleared before the keys are ungrabbed, so a key that arrives during teardown finds null in
  // on_key and is dropped.
  ACTIVE.store(nullptr);
  if (!grabs_.empty()) ungrab_global_keys();
}

void GlobalShortcuts::on_key(int id, bool pressed) {
  // Runs on the desktop's thread; the Post hands the key over to the loop thread.
  if (Post* post = ACTIVE.load()) (*post)(id, pressed);
}

Status GlobalShortcuts::register_all(const nlohmann::json& shortcuts, const std::string& label) {
  const auto not_a_list = [] {
    return Error{invalid_args("shortcuts", "register", "expected a list of accelerators")};
  };
  // An empty list gets the same answer as a non-list.
  if (!shortcuts.is_array() || shortcuts.empty()) return not_a_list();
  for (const auto& item : shortcuts) {
    if (!item.is_string()) return not_a_list();
    const std::string text = item.get<std::string>();
    auto accelerator = parse_accelerator(text);
    if (!accelerator) return Error{"invalid accelerator `" + text + "`"};
    // Compares the page's text, not the parsed key, so only an exact repeat of the same spelling
    // is caught here.
    for (const auto& [id, known] : grabs_) {
      if (known.accelerator == text) return Error{"`" + text + "` is registered already"};
    }
    const GlobalKeyResult grab =
        grab_global_key(accelerator->modifiers, accelerator->keysym, on_key);
    switch (grab.status) {
      // The grab's id keys the map, and find(id) later turns a key event back into its accelerator
      // and window.
      case GlobalKeyGrab::grabbed: grabs_[grab.id] = Registered{text, label}; break;
      case GlobalKeyGrab::taken: return Error{"`" + text + "` is taken by another program"};
      case GlobalKeyGrab::no_key: return Error{"the keyboard has no key for `" + text + "`"};
      case GlobalKeyGrab::no_desktop:
        return Error{"global shortcuts need the desktop's X11 connection"};
    }
  }
  return {};
}

void GlobalShortcuts::unregister_all() {
  ungrab_global_keys();
  // Every grab is released at once, so none stays in the map.
  grabs_.clear();
}

const GlobalShortcuts::Registered* GlobalShortcuts::find(int id) const {
  auto it = grabs_.find(id);
  return it == grabs_.end() ? nullptr : &it->second;
}

}  // namespace tovri
