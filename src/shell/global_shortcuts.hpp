#pragma once
// The global-shortcut facility: the accelerators the pages registered, each with the window that
// hears it. Everything but the key handler runs on the loop thread.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "text/result.hpp"

namespace tovri {

class GlobalShortcuts {
 public:
  // Hands a key of a grab (by id) from the desktop's thread to the loop thread.
  using Post = std::function<void(int id, bool pressed)>;

  struct Registered {
    std::string accelerator;  // as the page wrote it, and as its events name it
    std::string label;        // the window that registered it
  };

  explicit GlobalShortcuts(Post post);
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // `shortcuts`: a list of accelerator texts, registered in order; the error text of the first
  // that failed (those before it stay registered).
  Status register_all(const nlohmann::json& shortcuts, const std::string& label);
  void unregister_all();
  const Registered* find(int id) const;

 private:
  static void on_key(int id, bool pressed);
  Post post_;
  std::map<int, Registered> grabs_;
};

}  // namespace tovri
