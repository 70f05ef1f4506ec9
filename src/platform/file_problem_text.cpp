#include <string>

#include "platform/file_ops.hpp"
#include "platform/regular_file.hpp"

namespace tovri {

std::string file_problem_text(int problem, std::size_t max_bytes) {
  switch (static_cast<FileProblem>(problem)) {
    case FileProblem::not_regular: return "not a regular file";
    case FileProblem::too_large: {
      constexpr std::size_t MIB = 1024 * 1024;
      if (max_bytes % MIB == 0) return "larger than " + std::to_string(max_bytes / MIB) + " MiB";
      return "larger than " + std::to_string(max_bytes) + " bytes";
    }
    case FileProblem::not_own: return "belongs to another user";
    default: return "cannot be read";
  }
}

}  // namespace tovri
