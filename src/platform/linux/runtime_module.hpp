#pragma once
// A module the program loads at run time (dlopen) from beside the executable, else from its
// ../lib/tovri/, so that the executable links none of the module's libraries. A module's one
// entry point gives its table of functions, whose first member is the ABI version it was built for.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text/result.hpp"

namespace tovri {

// Where a module of that file name is: beside the executable, then in ../lib/tovri/.
std::vector<std::filesystem::path> runtime_module_places(const char* file_name);

// Opens the library, or gives the system's reason why it cannot be loaded.
// A library once opened stays loaded for the life of the process: threads may be inside it at exit.
Result<void*> open_library(const std::filesystem::path& path);

// The library's symbol as a pointer of type `T`; nothing when it has no such symbol.
void* library_symbol(void* library, const char* name);
template <typename T>
T library_function(void* library, const char* name) {
  return reinterpret_cast<T>(library_symbol(library, name));
}

enum class ModuleProblem {
  none,
  missing,     // in none of its places
  unloadable,  // found, but the system would not load it
  mismatched,  // loaded, but without the entry point or built for another ABI version
};

template <typename Table>
struct LoadedModule {
  void* library = nullptr;
  const Table* table = nullptr;
  ModuleProblem problem = ModuleProblem::missing;
  std::string why;  // the system's reason when unloadable
};

// The first module in its places that loads and matches `abi_version`; otherwise the problem of
// the first one found.
template <typename Table>
LoadedModule<Table> load_runtime_module(const char* file_name, const char* entry_name,
                                        std::uint32_t abi_version) {
  LoadedModule<Table> result;
  for (const auto& place : runtime_module_places(file_name)) {
    auto opened = open_library(place);
    if (!opened) {
      if (result.problem == ModuleProblem::missing) {
        result.problem = ModuleProblem::unloadable;
        result.why = opened.error();
      }
      continue;
    }
    void* library = *opened;
    const auto entry = library_function<const Table* (*)()>(library, entry_name);
    const Table* table = entry ? entry() : nullptr;
    if (table != nullptr && table->abi_version == abi_version)
      return {library, table, ModuleProblem::none, {}};
    if (result.problem == ModuleProblem::missing) result.problem = ModuleProblem::mismatched;
  }
  return result;
}

}  // namespace tovri
