#pragma once
// What every operation that can fail gives back: its value, or the text that says why it failed.
// `Result<void>` carries no value. [[nodiscard]]: a failure is looked at or dropped on purpose,
// never by accident.
#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tovri {

// The failure side of a result; `Result<T>` takes it implicitly, so `return Error{"why"};` works
// in any function that returns one.
struct Error {
  std::string text;
  // The operating system's error number (errno, or GetLastError on Windows), where the failure
  // was the system's and a caller tells its kinds apart.
  std::optional<int> os_code = std::nullopt;
};

// A failure the operating system reported, as "message (os error N)" with its number kept.
inline Error os_failure(int code, std::string message) {
  message += " (os error " + std::to_string(code) + ")";
  return Error{std::move(message), code};
}

template <class T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>, "a result's value is not an error");

 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error)
      : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The value, or `fallback` when this failed.
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

  const std::string& error() const {
    assert(!ok());
    return std::get<1>(state_).text;
  }
  // The failure as it is, to hand on from a function of another result type.
  Error failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error)
      : error_(std::move(error)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  const std::string& error() const {
    assert(failed_);
    return error_.text;
  }
  Error failure() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

// The result of an operation that gives nothing back but may fail.
using Status = Result<void>;

}  // namespace tovri
