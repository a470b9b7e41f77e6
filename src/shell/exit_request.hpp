// The exit request of the program's handlers, beside the exit codes.
#pragma once

#include <cstdint>

#include "shell/fault.hpp"
#include "shell/shell.hpp"

namespace qv {

// Asks the shell to end the process with `exit_code` once the calling
// handler has returned; returns at once. Only when the event loop takes no
// more messages does it clean up and end the process here.
inline void request_exit(App& app, std::int32_t exit_code) {
    if (app.post_exit_request(exit_code)) return;
    app.clean_up();
    app.end_process(exit_code);
}

}  // namespace qv
