#pragma once
// How the host raises events on the pages: the shell's application handle fills this in;
// tests record into it.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "text/result.hpp"

namespace tovri {

// Raises `event` with `payload` on every web view of the window `label`; gives the shell's
// error text on failure.
using EventSink = std::function<Status(const std::string& label, const std::string& event,
                                       const nlohmann::json& payload)>;

inline constexpr const char* PET_WINDOW = "pet";

inline Status emit_json_to_pet(const EventSink& sink, const std::string& event,
                               const nlohmann::json& payload) {
  if (!sink) return Error{"no event sink"};
  return sink(PET_WINDOW, event, payload);
}

}  // namespace tovri
