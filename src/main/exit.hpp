// The reports of the fatal start-up failures.
#pragma once

#include <string>
#include <string_view>

#include "shell/fault.hpp"

namespace qv {

enum class FatalFailure : unsigned char {
    context_thread,   // the context thread cannot be started
    context,          // the application context cannot be built
    shell_build,      // the shell cannot build the application
    window_creation,  // a configured window cannot be created
    setup_hook,       // the setup hook failed
};

// The report written to the standard error stream, ending in a newline.
std::string fatal_report(FatalFailure failure, std::string_view cause);

}  // namespace qv
