#include "shell/settings_store.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "hook/title_memo.hpp"
#include "json/json_value.hpp"
#include "platform/file_ops.hpp"
#include "platform/path_text.hpp"
#include "platform/private_files.hpp"
#include "platform/regular_file.hpp"
#include "shell/invalid_args.hpp"
#include "shell/page_bridge.hpp"
#include "text/utf8.hpp"

namespace tovri {

namespace {

StoreAnswer failure(std::string error) {
  StoreAnswer answer;
  answer.ok = false;
  answer.error = std::move(error);
  return answer;
}

StoreAnswer success(Json value) {
  StoreAnswer answer;
  answer.value = std::move(value);
  return answer;
}

const Json* find_arg(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// Writes the whole file beside its final place, flushes it and renames it over (flushing the
// folder too), so a reader or a crash sees the old file or the new one, never a part.
Status write_atomically(const std::filesystem::path& file, const std::string& bytes) {
  if (!create_private_dir(file.parent_path())) {
    return Error{"cannot create the folder " + path_to_utf8(file.parent_path())};
  }
  std::filesystem::path temp = file;
  temp += ".tmp";
  Status written = write_file_flushed(temp, bytes, true);
  if (written) written = replace_file(temp, file);
  if (!written) (void)remove_file(temp);
  return written;
}

// Deeper than `limit` levels of arrays and objects, counted on the text without recursion
// (brackets inside strings do not count); the parse afterwards checks the rest.
bool text_nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// The same for a value the page hands in, walked with a stack of its own.
bool value_nests_deeper_than(const Json& value, std::size_t limit) {
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    if (!item->is_structured()) continue;
    if (depth + 1 > limit) return true;
    for (const auto& member : *item) pending.emplace_back(&member, depth + 1);
  }
  return false;
}

// The values of a store file, or nothing when the file is damaged: not UTF-8, not JSON, too
// deep for the writer's recursion, or not an object.
std::optional<StoreJson> read_store_values(const std::string& bytes) {
  if (!is_valid_utf8(bytes) || text_nests_deeper_than(bytes, MAX_JSON_DEPTH)) return std::nullopt;
  auto values = StoreJson::parse(bytes, nullptr, false);
  if (!values.is_object()) return std::nullopt;
  return values;
}

// "20250314-153012": the moment a damaged file was kept, as a part of its new name.
std::string utc_stamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Moves a damaged store file aside, to "<name>.damaged-<time>" (with "-2", "-3"... when that is
// taken), so that what the user had is kept and never overwritten.
Status keep_damaged_file(const std::filesystem::path& file) {
  const std::string base = path_to_utf8(file.filename()) + ".damaged-" + utc_stamp();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    bool taken = false;
    Status kept = rename_without_replacing(file, file.parent_path() / path_from_utf8(name), taken);
    if (kept || !taken) return kept;
  }
  return Error{"every name for keeping the damaged file is taken"};
}

// Far above what the pages keep; a larger file is refused rather than read whole.
constexpr std::size_t MAX_STORE_FILE_BYTES = 8u * 1024 * 1024;

StoreAnswer load(SettingsStores& stores, const Json& args) {
  const Json* path = find_arg(args, "path");
  if (path == nullptr || !path->is_string()) {
    return failure(invalid_args("path", "load", "expected a file name"));
  }
  const std::string name = path->get<std::string>();
  if (auto named = check_store_file_name(name); !named) return failure(named.error());
  const auto file = stores.folder / path_from_utf8(name);
  for (const auto& [id, store] : stores.open) {
    if (store.file == file) return success(id);
  }

  SettingsStore store;
  store.file = file;
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file, ec);
  if (status.type() != std::filesystem::file_type::not_found) {
    if (ec) return failure("cannot read the store file " + name + ": " + ec.message());
    // A pipe, a device or a folder (or a link to one) can hold no store: left there, every later
    // save would fail on it, so it is set aside as a damaged file is and the store starts anew.
    std::error_code target_ec;
    const auto target = std::filesystem::status(file, target_ec).type();
    const bool no_store = !target_ec && target != std::filesystem::file_type::regular &&
                          target != std::filesystem::file_type::not_found;
    // A read error is refused, and the file left alone: starting empty would write over it.
    // Never waits on a pipe nor reads a device without end; another user's file is damaged.
    auto read = no_store ? RegularRead{std::nullopt, FileProblem::not_regular}
                         : read_regular_file_reporting(file, MAX_STORE_FILE_BYTES, Links::follow,
                                                       Ownership::own);
    if (!read.bytes && !no_store && read.problem != FileProblem::not_own) {
      const Error error =
          read.problem == FileProblem::unreadable
              ? os_failure(read.os_code,
                           std::error_code(read.os_code, std::system_category()).message())
              : Error{file_problem_text(static_cast<int>(read.problem), MAX_STORE_FILE_BYTES)};
      return failure("cannot read the store file " + name + ": " + error.text);
    }
    if (auto values = read.bytes ? read_store_values(*read.bytes) : std::nullopt) {
      store.values = std::move(*values);
    } else if (auto kept = keep_damaged_file(file); !kept) {
      return failure("cannot keep the damaged store file " + name + " aside: " + kept.error());
    }
  }
  const std::uint64_t id = stores.next_id++;
  stores.open.emplace(id, std::move(store));
  return success(id);
}

// The commands on one loaded store, named by the `rid` argument.
using OpenStoreCommand = StoreAnswer (*)(SettingsStore& store, std::uint64_t id,
                                         std::string_view command, const Json& args);

StoreAnswer keys(SettingsStore& store, std::uint64_t, std::string_view, const Json&) {
  Json keys = Json::array();
  for (const auto& item : store.values.items()) keys.push_back(item.key());
  return success(std::move(keys));
}

StoreAnswer save(SettingsStore& store, std::uint64_t, std::string_view, const Json&) {
  store.changes += store.changes == store.saved_changes ? 1 : 0;  // an explicit save writes
  if (auto saved = save_store_if_changed(store); !saved) return failure(saved.error());
  return success(nullptr);
}

// The `key` argument, or the failure that refuses the call.
const Json* key_arg(const Json& args, std::string_view command, StoreAnswer& refused) {
  const Json* key = find_arg(args, "key");
  if (key == nullptr || !key->is_string()) {
    refused = failure(invalid_args("key", command, "expected a string"));
    return nullptr;
  }
  return key;
}

StoreAnswer get(SettingsStore& store, std::uint64_t, std::string_view command, const Json& args) {
  StoreAnswer refused;
  const Json* key = key_arg(args, command, refused);
  if (key == nullptr) return refused;
  auto found = store.values.find(key->get<std::string>());
  const bool exists = found != store.values.end();
  Json value;
  if (exists) value = Json::parse(found->dump(-1, ' ', false, StoreJson::error_handler_t::replace));
  return success(Json{{"exists", exists}, {"value", std::move(value)}});
}

StoreAnswer has(SettingsStore& store, std::uint64_t, std::string_view command, const Json& args) {
  StoreAnswer refused;
  const Json* key = key_arg(args, command, refused);
  if (key == nullptr) return refused;
  return success(store.values.contains(key->get<std::string>()));
}

StoreAnswer set(SettingsStore& store, std::uint64_t id, std::string_view command,
                const Json& args) {
  StoreAnswer refused;
  const Json* key = key_arg(args, command, refused);
  if (key == nullptr) return refused;
  const std::string name = key->get<std::string>();
  const Json* value = find_arg(args, "value");
  // The file holds the value one level down, and must stay readable at the next start.
  if (value != nullptr && value_nests_deeper_than(*value, MAX_JSON_DEPTH - 1)) {
    return failure("the value of `" + name + "` nests deeper than " +
                   std::to_string(MAX_JSON_DEPTH - 1) + " levels");
  }
  StoreJson stored = value == nullptr ? StoreJson() : StoreJson::parse(json_text(*value));
  store.values[name] = std::move(stored);
  ++store.changes;
  StoreAnswer answer = success(nullptr);
  answer.changed = id;
  return answer;
}

StoreAnswer remove(SettingsStore& store, std::uint64_t id, std::string_view command,
                   const Json& args) {
  StoreAnswer refused;
  const Json* key = key_arg(args, command, refused);
  if (key == nullptr) return refused;
  auto found = store.values.find(key->get<std::string>());
  const bool exists = found != store.values.end();
  StoreAnswer answer = success(exists);
  if (exists) {
    store.values.erase(found);
    ++store.changes;
    answer.changed = id;
  }
  return answer;
}

const std::map<std::string_view, OpenStoreCommand>& open_store_commands() {
  static const std::map<std::string_view, OpenStoreCommand> table{
      {"get", get}, {"set", set}, {"has", has}, {"delete", remove}, {"keys", keys}, {"save", save},
  };
  return table;
}

StoreAnswer run_command(SettingsStores& stores, std::string_view command, const Json& args) {
  if (command == "load") return load(stores, args);
  const auto& table = open_store_commands();
  auto handler = table.find(command);
  if (handler == table.end()) {
    return failure("command plugin:store|" + std::string(command) + " not found");
  }
  const Json* rid = find_arg(args, "rid");
  if (rid == nullptr || !rid->is_number_integer() || rid->get<std::int64_t>() < 0) {
    return failure(invalid_args("rid", command, "expected a store id"));
  }
  auto it = stores.open.find(rid->get<std::uint64_t>());
  if (it == stores.open.end()) {
    return failure("store " + std::to_string(rid->get<std::uint64_t>()) + " is not loaded");
  }
  return handler->second(it->second, it->first, command, args);
}

}  // namespace

void set_aside_foreign_files(const std::filesystem::path& folder) {
  for (const auto& entry : foreign_entries(folder)) {
    // Already set aside by an earlier start.
    if (path_to_utf8(entry.filename()).find(".damaged-") != std::string::npos) continue;
    (void)keep_damaged_file(entry);
  }
}

Status check_store_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) {
    return Error{"invalid store file name `" + std::string(name) + "`"};
  }
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') {
      return Error{"invalid store file name `" + std::string(name) +
                   "`: a store file is a plain file name in the data folder"};
    }
  }
  // The data folder holds the host's own files too (the hook port, the damaged files kept):
  // a store opens only files of its own naming.
  constexpr std::string_view SUFFIX = ".json";
  const bool own_naming = name.size() > SUFFIX.size() &&
                          name.substr(name.size() - SUFFIX.size()) == SUFFIX &&
                          name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                   (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
                          });
  if (!own_naming || name == title_memo_beside("hook-port").string()) {
    return Error{"invalid store file name `" + std::string(name) +
                 "`: a store file is named like `prefs.json` (letters, digits, `.`, `_`, `-`)"};
  }
  return {};
}

Status save_store_if_changed(SettingsStore& store) {
  if (store.changes == store.saved_changes) return {};
  const std::uint64_t changes = store.changes;
  try {
    auto written = write_atomically(
        store.file, store.values.dump(2, ' ', false, StoreJson::error_handler_t::replace) + "\n");
    if (written) store.saved_changes = changes;
    return written;
  } catch (const std::exception& e) {  // runs from the loop's timer and at exit
    return Error{e.what()};
  }
}

bool save_changed_stores(SettingsStores& stores) {
  bool all = true;
  for (auto& [id, store] : stores.open) {
    if (!save_store_if_changed(store)) all = false;
  }
  return all;
}

StoreAnswer store_command(SettingsStores& stores, std::string_view command, const Json& args) {
  // Called from the page's channel: whatever goes wrong is the page's rejected reply, never the
  // end of the process.
  try {
    return run_command(stores, command, args);
  } catch (const std::exception& e) {
    return failure(std::string("plugin:store|") + std::string(command) + ": " + e.what());
  }
}

}  // namespace tovri
