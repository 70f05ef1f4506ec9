#pragma once

namespace tovri {

// The pet: builds the application on the desktop shell and runs its event loop.
// Gives the process exit code (101 when the pet cannot start).
int run();

}  // namespace tovri
