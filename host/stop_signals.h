#pragma once

// SIGINT and SIGTERM end a run cleanly: the handler only notes the signal, and the run stops
// at the end of the current frame with every output completed (see RunGuard).

namespace pelomar::host {

// Installs the handlers (once, before the machine starts).
void catch_stop_signals();
// For a run with nothing to complete (the data check): a stop signal ends the process at
// once, with the same exit status as a run that stopped, 128 + the signal.
void exit_at_stop_signals();
// The signal that has come, or 0.
int stop_signal();
// "SIGINT", "SIGTERM".
const char* signal_name(int signal);

}  // namespace pelomar::host
