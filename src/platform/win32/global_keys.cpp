#include "platform/global_keys.hpp"

namespace tovri {

// There is no Windows shell yet to carry the shortcuts' messages.
GlobalKeyResult grab_global_key(std::uint32_t, const std::string&, GlobalKeyHandler) { return {}; }

void ungrab_global_keys() {}

}  // namespace tovri
