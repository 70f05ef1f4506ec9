/* The boundary between the executable and the updater's module (libtovri-updater.so), which
 * holds libcurl, libsodium and zlib so that the executable links none of them and they load only
 * when the pages first use the updater. Plain C, as the shell module's boundary. */
#ifndef TOVRI_UPDATER_MODULE_ABI_H
#define TOVRI_UPDATER_MODULE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVRI_UPDATER_ABI_VERSION 1u
#define TOVRI_UPDATER_MODULE_ENTRY "tovri_updater_module_v1"
#define TOVRI_UPDATER_MODULE_FILE "libtovri-updater.so"

/* `ok` non-zero: `text` is JSON (the update record or null); else the failure's text. */
typedef void (*tovri_updater_done_fn)(void* data, int ok, const char* text);
typedef void (*tovri_updater_progress_fn)(void* data, uint64_t downloaded, uint64_t total);

typedef struct tovri_updater_module {
  uint32_t abi_version; /* TOVRI_UPDATER_ABI_VERSION */
  /* Runs the updater command `command` ("check", "download", "install", "download_and_install")
   * on a thread of its own. `settings_json`: { "endpoints", "pubkey", "version", "exe", "pid" }.
   * `progress` may run during a download, `done` runs exactly once at the end, both on that
   * thread. */
  void (*run)(const char* command, const char* settings_json, tovri_updater_done_fn done,
              tovri_updater_progress_fn progress, void* data);
} tovri_updater_module;

typedef const tovri_updater_module* (*tovri_updater_module_entry_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
