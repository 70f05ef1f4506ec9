#pragma once
// The store facility: the pages' settings files in the data folder (settings_store.hpp reads
// their arguments), saved a while after the last change and at exit.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor STORE_COMMANDS[]{{"load"},   {"get"},  {"set"}, {"has"},
                                                    {"delete"}, {"keys"}, {"save"}};
inline constexpr FacilityDescriptor STORE_FACILITY{"store", RunsIn::shell, STORE_COMMANDS};

}  // namespace tovri
