#pragma once
// What an operation that can fail gives back: nothing when it worked, else the text that says
// why. [[nodiscard]]: a failure is looked at or dropped on purpose, never by accident.
#include <optional>
#include <string>
#include <utility>

namespace tovri {

struct [[nodiscard]] Failure : std::optional<std::string> {
  using std::optional<std::string>::optional;
  Failure() = default;
  // From an answer of the same shape (a backend's function, say).
  Failure(std::optional<std::string> text)  // NOLINT(google-explicit-constructor)
      : std::optional<std::string>(std::move(text)) {}
};

}  // namespace tovri
