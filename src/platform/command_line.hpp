#pragma once
#include <string>
#include <vector>

namespace tovri {

// The process's arguments as UTF-8 texts (on Windows from the wide command line).
std::vector<std::string> command_line_args(int argc, char** argv);

}  // namespace tovri
