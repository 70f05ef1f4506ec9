/*
 * Gives the program's arguments as UTF-8 by splitting the process's UTF-16 command line with the
 * system's parser. When that parsing fails, the narrow argv is used as it stands.
 */
#include "platform/command_line.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide_text.hpp"

namespace tovri {

std::vector<std::string> command_line_args(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace tovri
