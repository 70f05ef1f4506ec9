// A hook's standard input to the message the relay sends: the payload is read with its depth
// bounded, and every event of both agents makes a message or none, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hook/hook_relay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto payload = tovri::hook_payload(input);
  for (const char* agent : {"claude", "codex"}) {
    for (const char* event : {"SessionStart", "UserPromptSubmit", "PreToolUse", "PostToolUse",
                              "Notification", "Stop", "SubagentStop", "SessionEnd"}) {
      if (auto message = tovri::hook_message_for(agent, event, payload)) (void)message->dump();
    }
  }
  return 0;
}
