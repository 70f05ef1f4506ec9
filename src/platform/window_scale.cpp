#include "platform/window_scale.hpp"

namespace tovri {

double window_scale_setting(const char* text) {
  if (text == nullptr || *text == '\0') return 1;
  int value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 1;
    value = value * 10 + (*c - '0');
    if (value > 64) return 1;  // no screen is that dense: a typo
  }
  return value > 0 ? value : 1;
}

}  // namespace tovri
