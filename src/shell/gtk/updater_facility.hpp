#pragma once
// The updater facility inside the GTK module (where libcurl and libsodium are loaded): its
// commands `check`, `download`, `install` and `download_and_install`, each run on a worker thread.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tovri::gtk {

// `settings`: { "endpoints": [...], "pubkey": base64 of the minisign key file, "version": the
// running version, "exe": the executable's path at start-up, "pid": the process id }.
// `answer(ok, text)` gets JSON text on success (the update record or null for `check`, null for
// the others) or the failure's text; it runs on the worker thread, exactly once.
// `progress(downloaded, total)` runs on the worker thread while a download goes on.
void run_updater_command(const std::string& command, const nlohmann::json& settings,
                         std::function<void(bool, std::string)> answer,
                         std::function<void(std::uint64_t, std::uint64_t)> progress);

}  // namespace tovri::gtk
