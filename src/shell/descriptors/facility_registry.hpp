#pragma once
// Every facility the pages can call, by its descriptor: the permission table, the shell's routing
// and the agreement test are made from this list.
#include <span>
#include <string_view>

#include "shell/facility.hpp"

namespace tovri {

std::span<const FacilityDescriptor* const> facility_registry();

// The descriptor of the facility `name`, or null.
const FacilityDescriptor* find_facility(std::string_view name);

}  // namespace tovri
