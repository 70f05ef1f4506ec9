#include "shell/settings_store.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/path_text.hpp"
#include "platform/private_files.hpp"
#include "shell/page_bridge.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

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

std::string arg_error(std::string_view key, std::string_view command, std::string_view what) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(what);
}

const Json* find_arg(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// Writes the whole file beside its final place and renames it over, so a reader (or a crash)
// sees the old file or the new one, never a part.
std::optional<std::string> write_atomically(const std::filesystem::path& file,
                                            const std::string& bytes) {
  if (!create_private_dir(file.parent_path())) {
    return "cannot create the folder " + path_to_utf8(file.parent_path());
  }
  std::filesystem::path temp = file;
  temp += ".tmp";
#ifndef _WIN32
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string error = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string error = std::strerror(errno);
    ::unlink(temp.c_str());
    return error;
  }
#else
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return "cannot write " + path_to_utf8(temp);
  }
#endif
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return ec.message();
  }
  return std::nullopt;
}

StoreAnswer load(SettingsStores& stores, const Json& args) {
  const Json* path = find_arg(args, "path");
  if (path == nullptr || !path->is_string()) {
    return failure(arg_error("path", "load", "expected a file name"));
  }
  const std::string name = path->get<std::string>();
  if (auto error = store_file_name_error(name)) return failure(*error);
  const auto file = stores.folder / path_from_utf8(name);
  for (const auto& [id, store] : stores.open) {
    if (store.file == file) return success(id);
  }

  SettingsStore store;
  store.file = file;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return failure("cannot read the store file " + name);
    // A file that is not a JSON object is left alone: loading it as empty would overwrite it.
    auto values = StoreJson::parse(text, nullptr, false);
    if (!values.is_object()) return failure("the store file " + name + " is not a JSON object");
    store.values = std::move(values);
  } else if (ec) {
    return failure(ec.message());
  }
  const std::uint64_t id = stores.next_id++;
  stores.open.emplace(id, std::move(store));
  return success(id);
}

}  // namespace

std::optional<std::string> store_file_name_error(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) {
    return "invalid store file name `" + std::string(name) + "`";
  }
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') {
      return "invalid store file name `" + std::string(name) +
             "`: a store file is a plain file name in the data folder";
    }
  }
  return std::nullopt;
}

std::optional<std::string> save_store_if_changed(SettingsStore& store) {
  if (store.changes == store.saved_changes) return std::nullopt;
  const std::uint64_t changes = store.changes;
  auto error = write_atomically(
      store.file, store.values.dump(2, ' ', false, StoreJson::error_handler_t::replace) + "\n");
  if (!error) store.saved_changes = changes;
  return error;
}

bool save_changed_stores(SettingsStores& stores) {
  bool all = true;
  for (auto& [id, store] : stores.open) {
    if (save_store_if_changed(store)) all = false;
  }
  return all;
}

StoreAnswer store_command(SettingsStores& stores, std::string_view command, const Json& args) {
  if (command == "load") return load(stores, args);
  if (command != "get" && command != "set" && command != "has" && command != "delete" &&
      command != "keys" && command != "save") {
    return failure("command plugin:store|" + std::string(command) + " not found");
  }

  const Json* rid = find_arg(args, "rid");
  if (rid == nullptr || !rid->is_number_integer() || rid->get<std::int64_t>() < 0) {
    return failure(arg_error("rid", command, "expected a store id"));
  }
  auto it = stores.open.find(rid->get<std::uint64_t>());
  if (it == stores.open.end()) {
    return failure("store " + std::to_string(rid->get<std::uint64_t>()) + " is not loaded");
  }
  const std::uint64_t id = it->first;
  SettingsStore& store = it->second;

  if (command == "keys") {
    Json keys = Json::array();
    for (const auto& item : store.values.items()) keys.push_back(item.key());
    return success(std::move(keys));
  }
  if (command == "save") {
    store.changes += store.changes == store.saved_changes ? 1 : 0;  // an explicit save writes
    if (auto error = save_store_if_changed(store)) return failure(*error);
    return success(nullptr);
  }

  const Json* key = find_arg(args, "key");
  if (key == nullptr || !key->is_string()) {
    return failure(arg_error("key", command, "expected a string"));
  }
  const std::string name = key->get<std::string>();
  auto found = store.values.find(name);
  const bool exists = found != store.values.end();

  if (command == "get") {
    return success(Json{{"exists", exists}, {"value", exists ? Json::parse(found->dump()) : Json()}});
  }
  if (command == "has") return success(exists);
  if (command == "set") {
    const Json* value = find_arg(args, "value");
    StoreJson stored = value == nullptr ? StoreJson() : StoreJson::parse(json_text(*value));
    store.values[name] = std::move(stored);
    ++store.changes;
    StoreAnswer answer = success(nullptr);
    answer.changed = id;
    return answer;
  }
  // delete
  StoreAnswer answer = success(exists);
  if (exists) {
    store.values.erase(found);
    ++store.changes;
    answer.changed = id;
  }
  return answer;
}

}  // namespace tovri
