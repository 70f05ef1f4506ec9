#pragma once
// The module's shared connection for the queries, and X error trapping that leaves the process's
// own handler (the GUI toolkit's) in place outside our calls.
#include <X11/Xlib.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace tovri::x11 {

// Holds the query lock and the trap for one query; `display` is null when there is no display.
class Query {
 public:
  // `trap_errors` false: for requests that cannot fail, and save the round trip that waits for
  // their errors.
  explicit Query(bool trap_errors = true);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Display* display = nullptr;
  Window root = 0;

 private:
  std::unique_lock<std::mutex> lock_;
  bool trapping_ = false;
  XErrorHandler previous_ = nullptr;
};

Atom atom(Display* display, const char* name);

// Catches the X errors of `display`'s requests made while it lives (the handler is the process's
// one, so it is swapped under the queries' lock); others still go to the handler before.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the replies of every request so far; the first error code caught since, or 0.
  int sync();

 private:
  std::unique_lock<std::mutex> lock_;
  XErrorHandler previous_ = nullptr;
};

// A property of 32-bit items (CARDINAL, ATOM, WINDOW) as whole numbers; nothing when missing or
// when the window is gone.
std::optional<std::vector<unsigned long>> long_property(Display* display, Window window,
                                                        Atom property, Atom type);

}  // namespace tovri::x11
