// The Windows build has no desktop shell yet: its web-view backend needs an SDK these machines
// cannot have. Everything that does not show a window works without it.
#include "shell/shell.hpp"

namespace tovri {

ShellRun run_shell(AppSetup) {
  return {101, std::string("이 빌드에는 Windows용 데스크톱 셸이 들어 있지 않다")};
}

}  // namespace tovri
