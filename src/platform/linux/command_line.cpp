#include "platform/command_line.hpp"

namespace tovri {

std::vector<std::string> command_line_args(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tovri
