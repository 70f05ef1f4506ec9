// One executable, three modes: the pet, the hook relay the agents run, and the link self-test.
#include <string>
#include <vector>

#include "agents/link_self_test.hpp"
#include "hook/hook_relay.hpp"
#include "host/pet_run.hpp"
#include "platform/command_line.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args = tovri::command_line_args(argc, argv);
  const std::string mode = args.size() > 1 ? args[1] : std::string();

  if (mode == "--tovri-hook") {
    // Without both an agent and an event there is nothing to relay; stdin stays unread.
    if (args.size() >= 4) tovri::run_hook_relay(args[2], args[3]);
    return 0;
  }
  if (mode == "--agent-link-test") {
    // Alone it runs with an empty folder text (which the guard refuses); more arguments are
    // ignored.
    return tovri::agent_link_test(args.size() > 2 ? args[2] : std::string());
  }
  return tovri::run();
}
