#pragma once
// The `--agent-link-test` self-test.
#include <string_view>

namespace tovri {

// Exactly the 366 bytes of the sample Claude Code configuration, in the writer's layout.
extern const std::string_view SAMPLE_SETTINGS;

// The folder text is accepted: inside the system's temporary folder, "/private/tmp/" or "/tmp/".
// The folder must lie strictly inside one of them (a component after the
// prefix, a separator after the temporary folder's own text) and have no ".." component, so that
// the folder that the test empties can never be the temporary folder itself or lie outside it.
bool link_test_folder_accepted(std::string_view folder, std::string_view temp_folder_text);

// Links and unlinks every agent twice inside the folder; 0 on a pass, 1 otherwise. Before that,
// besides the text, the folder and its existing components must be no links and resolve strictly
// inside the resolved temporary folder.
int agent_link_test(std::string_view folder);

}  // namespace tovri
