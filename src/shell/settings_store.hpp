#pragma once
// The settings store facility: key-value stores, each kept as one JSON object in a file of the
// data folder. The shell writes a changed store after a quiet time and at exit.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace tovri {

// Keys keep the order in which they were first set, in memory and in the file.
using StoreJson = nlohmann::ordered_json;

struct SettingsStore {
  std::filesystem::path file;
  StoreJson values = StoreJson::object();
  std::uint64_t changes = 0;        // counts every change
  std::uint64_t saved_changes = 0;  // `changes` when the file was last written
};

struct SettingsStores {
  std::filesystem::path folder;                 // the data folder
  std::map<std::uint64_t, SettingsStore> open;  // by store id
  std::uint64_t next_id = 1;
};

// The quiet time after the last change before a store is written.
inline constexpr unsigned STORE_SAVE_DELAY_MS = 300;

struct StoreAnswer {
  bool ok = true;
  Json value;                 // the command's result
  std::string error;          // when not ok
  std::uint64_t changed = 0;  // the id of a store the command changed, 0 for none
};

// Runs one store command ("load", "get", "set", "has", "delete", "keys", "save") with its page
// arguments; it never throws. `load` takes a file name in the data folder ("<name>.json" of
// letters, digits, ".", "_" and "-", not starting with ".") and gives the store's
// id; loading a file that is open already gives its id again. A file that cannot be read is
// refused and left alone; a damaged one (not UTF-8, not a JSON object, nested deeper than
// MAX_JSON_DEPTH), or anything there that is not a regular file (a pipe, a device, a folder), is
// kept as "<name>.damaged-<time>" and the store starts empty.
StoreAnswer store_command(SettingsStores& stores, std::string_view command, const Json& args);

// Writes the store's file when it changed since it was last written; the error text on failure.
Status save_store_if_changed(SettingsStore& store);

// Writes every store that changed; false when one could not be written.
bool save_changed_stores(SettingsStores& stores);

// Sets aside, as damaged store files are, whatever in the data folder is not the user's own
// (foreign_entries), so nothing another user planted there is read or written through.
void set_aside_foreign_files(const std::filesystem::path& folder);

// Success when `name` can name a store file, else why it cannot.
Status check_store_file_name(std::string_view name);

}  // namespace tovri
