#include "main/exit.hpp"

namespace qv {

std::string fatal_report(FatalFailure failure, std::string_view cause) {
    std::string report;
    switch (failure) {
        case FatalFailure::context_thread:
            report.append("unable to create thread with 8MiB stack: ").append(cause);
            break;
        case FatalFailure::context:
            report.append(cause).append("\nthe application context failed while it was being created");
            break;
        case FatalFailure::shell_build:
            report.append("failed to start Quorvane Overlay: ").append(cause);
            break;
        case FatalFailure::window_creation:
            report.append("Failed to setup app: ").append(cause);
            break;
        case FatalFailure::setup_hook:
            report.append("Failed to setup app: error encountered during setup hook: ").append(cause);
            break;
    }
    return report.append("\n");
}

}  // namespace qv
