#pragma once
// Folders of one run under the temporary folder: owner-only, and locked while the run lives, so
// a later start can tell the folders of a run that ended (a crash, kill -9) and remove them.
#include <string>

#include "text/result.hpp"

namespace tovri::gtk {

// A new folder `<prefix><6 characters>` of this run; its lock is held until the process ends.
Result<std::string> make_run_folder(const std::string& prefix);

// Removes the folders `<prefix><6 characters>` of this user whose run has ended, with the files
// in them; never follows a link, and leaves anything of another user alone.
void remove_ended_run_folders(const std::string& prefix);

}  // namespace tovri::gtk
