// The pointer's position, asked of the server on the module's own connection: no GUI thread is
// woken for it.
#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

int pointer_position(std::int32_t* x, std::int32_t* y) {
  Query query(false);  // the root window always exists
  if (query.display == nullptr) return 0;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  // False only when the pointer is on another screen of the display: no position on ours.
  if (!XQueryPointer(query.display, query.root, &root, &child, &root_x, &root_y, &window_x,
                     &window_y, &mask)) {
    return 0;
  }
  *x = root_x;
  *y = root_y;
  return 1;
}

}  // namespace tovri::x11
