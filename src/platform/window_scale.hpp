#pragma once
// The scale the desktop shell gives its windows on X11, where every monitor has the same one.

namespace tovri {

// GDK_SCALE's whole number of physical pixels per logical one; 1 when unset or not a positive
// whole number.
double window_scale_setting(const char* text);

}  // namespace tovri
