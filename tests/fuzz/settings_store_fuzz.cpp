// The settings store's file: whatever it holds loads as a store or is set aside as damaged, and a
// loaded store takes a value and writes itself back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "shell/settings_store.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "tovri-fuzz-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path(), ec);
  {
    std::ofstream out(folder / "prefs.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  tovri::SettingsStores stores;
  stores.folder = folder;
  auto loaded = tovri::store_command(stores, "load", {{"path", "prefs.json"}});
  if (!loaded.ok) return 0;
  const auto rid = loaded.value;
  (void)tovri::store_command(stores, "keys", {{"rid", rid}});
  (void)tovri::store_command(stores, "set", {{"rid", rid}, {"key", "k"}, {"value", {1, "x"}}});
  if (!tovri::store_command(stores, "save", {{"rid", rid}}).ok) std::abort();
  // What it wrote loads again as a store.
  tovri::SettingsStores again;
  again.folder = folder;
  if (!tovri::store_command(again, "load", {{"path", "prefs.json"}}).ok) std::abort();
  return 0;
}
