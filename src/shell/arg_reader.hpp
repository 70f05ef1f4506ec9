#pragma once
// A command's arguments read into a record, by key, with the one invalid-args text for the first
// that does not fit: the host's commands and the facilities' alike. Header only and free of GTK.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/invalid_args.hpp"
#include "text/result.hpp"

namespace tovri {

// Reads a call's arguments into a record, by key; keeps the first argument that does not fit.
// A record says how it is read with `static void read(ArgReader&, Record&)`.
class ArgReader {
 public:
  ArgReader(const nlohmann::json& args, std::string_view command)
      : args_(args), command_(command) {}

  template <class T>
  ArgReader& take(const char* key, T& out) {
    if (problem_) return *this;
    auto found = args_.find(key);
    if (auto problem = read_value(found == args_.end() ? nullptr : &*found, out)) {
      problem_ = invalid_args(key, command_, *problem);
    }
    return *this;
  }

  Status status() const {
    if (problem_) return Error{*problem_};
    return {};
  }

 private:
  using Problem = std::optional<std::string_view>;

  static Problem read_value(const nlohmann::json* value, std::string& out) {
    if (value == nullptr || !value->is_string()) return "expected a text";
    out = value->get<std::string>();
    return std::nullopt;
  }
  static Problem read_value(const nlohmann::json* value, bool& out) {
    if (value == nullptr || !value->is_boolean()) return "expected a boolean";
    out = value->get<bool>();
    return std::nullopt;
  }
  static Problem read_value(const nlohmann::json* value, double& out) {
    if (value == nullptr || !value->is_number()) return "expected a number";
    out = value->get<double>();
    if (!std::isfinite(out)) return "not finite";
    return std::nullopt;
  }
  static Problem read_value(const nlohmann::json* value, std::int64_t& out) {
    if (value == nullptr || !value->is_number_integer()) return "expected a whole number";
    out = value->get<std::int64_t>();
    return std::nullopt;
  }
  // Anything, or null when it is not there.
  static Problem read_value(const nlohmann::json* value, nlohmann::json& out) {
    out = value == nullptr ? nlohmann::json() : *value;
    return std::nullopt;
  }
  // Not there (or null) is nothing; anything else is read as T.
  template <class T>
  static Problem read_value(const nlohmann::json* value, std::optional<T>& out) {
    if (value == nullptr || value->is_null()) {
      out.reset();
      return std::nullopt;
    }
    T read{};
    if (auto problem = read_value(value, read)) return problem;
    out = std::move(read);
    return std::nullopt;
  }

  const nlohmann::json& args_;
  std::string_view command_;
  std::optional<std::string> problem_;
};

// `args` (an object) as the record `Args`, or the invalid-args text.
template <class Args>
Result<Args> read_command_args(const nlohmann::json& args, std::string_view command) {
  Args record{};
  ArgReader reader(args, command);
  Args::read(reader, record);
  if (auto status = reader.status(); !status) return status.failure();
  return record;
}

}  // namespace tovri
