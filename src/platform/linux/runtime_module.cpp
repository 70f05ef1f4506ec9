#include "platform/linux/runtime_module.hpp"

#include <dlfcn.h>

#include <system_error>

#include "platform/folders.hpp"

namespace tovri {

std::vector<std::filesystem::path> runtime_module_places(const char* file_name) {
  const auto exe = current_exe_path();
  if (exe.empty()) return {};
  const auto folder = exe.parent_path();
  std::vector<std::filesystem::path> places;
  for (auto candidate : {folder / file_name, folder / ".." / "lib" / "tovri" / file_name}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) places.push_back(std::move(candidate));
  }
  return places;
}

Result<void*> open_library(const std::filesystem::path& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = dlerror();
    return Error{text ? text : "?"};
  }
  return library;
}

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace tovri
