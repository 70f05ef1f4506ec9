/* The boundary between the executable and the desktop shell's GUI module (libtovri-shell-gtk.so).
 *
 * Plain C only: the executable carries its own static C++ runtime and the module uses the shared
 * one, so nothing but C structs, function pointers and UTF-8 texts (JSON where structured) may
 * cross. The module owns the event loop, the windows and the web views; the executable owns
 * everything the pages ask for (commands, facilities, assets).
 *
 * Threads: `invoke`, `on_loop_thread` and `quit` may be called from any thread; every other module
 * function only on the loop thread. The module calls the host's functions on the loop thread. */
#ifndef TOVRI_SHELL_MODULE_ABI_H
#define TOVRI_SHELL_MODULE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVRI_SHELL_ABI_VERSION 3u
#define TOVRI_SHELL_MODULE_ENTRY "tovri_shell_module_v1"
#define TOVRI_SHELL_MODULE_FILE "libtovri-shell-gtk.so"

/* One answer to a request for an application page or file. Texts are valid during the call. */
typedef struct tovri_shell_response {
  int status;                          /* 200, 404, ... */
  const char* content_type;            /* "text/html", ... */
  const char* content_security_policy; /* NULL or "" for none */
  const char* body;
  size_t body_size;
} tovri_shell_response;

/* The module passes this to `serve`; the host calls it exactly once, before `serve` returns. */
typedef void (*tovri_shell_respond_fn)(void* request, const tovri_shell_response* response);

/* What the executable gives the module. `context` is passed back to every function. */
typedef struct tovri_shell_host {
  void* context;
  /* The loop runs: the host builds its windows and runs its setup step. */
  void (*ready)(void* context);
  /* A request of a web view for `path` (starting with "/", without query) on the app origin. */
  void (*serve)(void* context, const char* path, void* request, tovri_shell_respond_fn respond);
  /* A message posted by a page to the bridge's handler: the web view, its window's label, the
   * address of the page in the web view now, and the posted text. */
  void (*message)(void* context, uint64_t view, const char* label, const char* page_uri,
                  const char* text);
  /* A window was moved: its outer position in physical pixels. */
  void (*moved)(void* context, uint64_t view, const char* label, int x, int y);
  /* A window and its web view are gone (closed by the user or destroyed). */
  void (*closed)(void* context, uint64_t view, const char* label);
  /* The answer to a facility call the module took (`facility_call`): `reply` as it was given,
   * `ok` non-zero with `text` the JSON result, or zero with `text` the error text. Exactly once
   * per call, at any time later. */
  void (*reply)(void* context, void* reply, int ok, const char* text);
  /* A module facility raises `event` with the JSON payload `payload_json` on the web view `view`
   * (its listeners of that event get it). */
  void (*raise)(void* context, uint64_t view, const char* event, const char* payload_json);
} tovri_shell_host;

typedef void (*tovri_shell_task_fn)(void* data);

typedef struct tovri_shell_module {
  uint32_t abi_version; /* TOVRI_SHELL_ABI_VERSION */

  /* Opens the display and prepares the web context. `options_json` holds { "scheme", "host",
   * "languages": [BCP 47 tags], "data_dir" (the web views' data goes below it), "icon_rgba"
   * (base64 of the 32 x 32 RGBA default window icon, optional) }.
   * NULL and `*error` (free with `free_text`) when the desktop cannot be had. */
  void* (*create)(const tovri_shell_host* host, const char* options_json, char** error);
  /* Runs the event loop until `quit`; gives the exit code. Calls `ready` first. */
  int (*run)(void* shell);
  /* Ends the loop with `code` (any thread). */
  void (*quit)(void* shell, int code);
  /* Runs `task(data)` on the loop thread after `delay_ms` milliseconds, never at once
   * (any thread). Returns 0 when the loop has ended; `task` is then not run. */
  int (*invoke)(void* shell, unsigned delay_ms, tovri_shell_task_fn task, void* data);
  /* Non-zero on the loop thread (any thread). */
  int (*on_loop_thread)(void* shell);

  /* Builds a window from a window spec as JSON (shell.hpp's WindowSpec with snake_case keys,
   * `url` an address on the app origin, and "bridge_script" the page bridge to inject at
   * document start). Gives the new web view's id, or 0 and `*error`. */
  uint64_t (*build_window)(void* shell, const char* spec_json, char** error);
  /* The host's own window operation on the window `label`: `op` names a command of the window
   * facility, `args_json` its arguments. Gives non-zero and `*result` (JSON), or 0 and `*result`
   * (the error text). */
  int (*window_call)(void* shell, const char* label, const char* op, const char* args_json,
                     char** result);
  /* Runs the command `command` of the module's facility `facility` for the web view `view` of the
   * window `label`, with the arguments `args`, allowed already: the host's parsed JSON value
   * (a `nlohmann::json` of this same build, read during the call only; the module and the
   * executable are built together), so a call is parsed once. Non-zero: the
   * module took the call and answers it through the host's `reply` with `reply`, now or later.
   * Zero: the module has no such command, and `reply` is the host's to answer. */
  int (*facility_call)(void* shell, const char* facility, const char* command, uint64_t view,
                       const char* label, const void* args, void* reply);
  /* The commands the module's facilities have, as a JSON list of "<facility>|<command>" texts
   * (free with `free_text`; any thread, before `create` too). */
  char* (*facility_commands)(void);
  /* Evaluates `script` in the page of the web view `view`; 0 when there is no such view. */
  int (*eval)(void* shell, uint64_t view, const char* script);

  void (*free_text)(char* text);
} tovri_shell_module;

/* The one symbol the module exports. */
typedef const tovri_shell_module* (*tovri_shell_module_entry_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
