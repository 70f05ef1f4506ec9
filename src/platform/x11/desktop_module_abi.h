/* The boundary between the executable and the X11 desktop module (libtovri-desktop-x11.so), which
 * the pet mode loads so that the executable itself links no X library.
 *
 * Plain C only: the executable carries its own static C++ runtime and the module uses the shared
 * one, so only C structs, function pointers and numbers cross.
 *
 * Threads: the queries share one display connection and may be called from any thread (the
 * module serialises them); `watch_keys` opens a connection of its own on the calling thread, and
 * `wait_pointer_motion` one of its own on its first call. */
#ifndef TOVRI_DESKTOP_MODULE_ABI_H
#define TOVRI_DESKTOP_MODULE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVRI_DESKTOP_ABI_VERSION 2u
#define TOVRI_DESKTOP_MODULE_ENTRY "tovri_desktop_module_v1"
#define TOVRI_DESKTOP_MODULE_FILE "libtovri-desktop-x11.so"

/* One top-level window as the module reads it. Edges are physical pixels of the root window. */
typedef struct tovri_desktop_window {
  int visible;     /* mapped (viewable) */
  int minimised;   /* _NET_WM_STATE_HIDDEN or iconic */
  int tool;        /* a utility, toolbar, menu, dock, desktop, splash or notification window */
  int own_process; /* _NET_WM_PID names the calling process */
  int has_bounds;
  int32_t left, top, right, bottom; /* the visible frame, when has_bounds */
} tovri_desktop_window;

/* Called for each window, front first; returns 0 to end the enumeration. */
typedef int (*tovri_desktop_window_fn)(void* context, const tovri_desktop_window* window);

/* Called for each raw key event: `down` 1 for a press, 0 for a release; `code` the key code. */
typedef void (*tovri_desktop_key_fn)(int down, uint32_t code);

/* What `wait_pointer_motion` gives. */
#define TOVRI_MOTION_MOVED 1
#define TOVRI_MOTION_NONE 0
#define TOVRI_MOTION_UNAVAILABLE (-1) /* no display, nor RECORD or XInput2 raw motion: poll */

/* Modifier bits of `grab_hotkey`. */
#define TOVRI_HOTKEY_SHIFT 1u
#define TOVRI_HOTKEY_CONTROL 2u
#define TOVRI_HOTKEY_ALT 4u
#define TOVRI_HOTKEY_SUPER 8u
/* What `grab_hotkey` gives when it grabs nothing. */
#define TOVRI_HOTKEY_NO_DISPLAY 0
#define TOVRI_HOTKEY_TAKEN (-1)  /* another client holds the key (BadAccess) */
#define TOVRI_HOTKEY_NO_KEY (-2) /* no such key name, or the keyboard has no such key */

/* Called on the module's shortcut thread when a grabbed key goes down (`pressed` 1, once while it
 * is held) or up (0); `id` as `grab_hotkey` gave it. Must return at once. */
typedef void (*tovri_desktop_hotkey_fn)(int id, int pressed);

typedef struct tovri_desktop_module {
  uint32_t abi_version; /* TOVRI_DESKTOP_ABI_VERSION */

  /* Milliseconds since the last input; 0 when the display or the screen-saver extension is
   * missing (then `*ms` is untouched). */
  int (*idle_ms)(uint64_t* ms);
  /* Non-zero while the active window is full screen. */
  int (*fullscreen_active)(void);
  /* Visits the top-level windows front to back, leaving out those of the process `own_pid`
   * (0: none). Gives 0 when the display cannot be had. */
  int (*front_windows)(uint32_t own_pid, tovri_desktop_window_fn visit, void* context);
  /* Watches raw key events of the whole desktop on the calling thread. Gives 0 at once when the
   * display or XInput2 is missing; otherwise returns only when the connection is lost. */
  int (*watch_keys)(tovri_desktop_key_fn on_key);
  /* The pointer in physical pixels of the root window; 0 when the display cannot be had. */
  int (*pointer_position)(int32_t* x, int32_t* y);
  /* Grabs the key named `keysym` (an X keysym name such as "p" or "F5") with the `modifiers` on
   * the root window, whatever NumLock and CapsLock are, and reports it to `on_key` (the last
   * handler given serves every grab). Gives the grab's id (above 0) or a TOVRI_HOTKEY_ value.
   * Any thread. */
  int (*grab_hotkey)(uint32_t modifiers, const char* keysym, tovri_desktop_hotkey_fn on_key);
  /* Releases every grab of `grab_hotkey`. Any thread. */
  void (*ungrab_hotkeys)(void);
  /* Waits up to `timeout_ms` (negative: for ever) for the pointer to move anywhere on the desktop
   * (RECORD's device events, those of XTEST too; else XInput2 raw motion) and takes every motion
   * that came so far: TOVRI_MOTION_MOVED when one came, TOVRI_MOTION_NONE when none did in time.
   * One thread only. */
  int (*wait_pointer_motion)(int timeout_ms);
} tovri_desktop_module;

typedef const tovri_desktop_module* (*tovri_desktop_module_entry_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
