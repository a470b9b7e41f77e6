#include "platform/gtk/network_process_limit.hpp"

#include <glib-unix.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qv::gtk {
namespace {

// The kernel cuts the command name to 15 bytes.
constexpr std::string_view network_process_name = "WebKitNetworkPr";

// The children of this process that WebKit started as its network process.
std::vector<pid_t> network_processes() {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "PID (COMMAND) STATE PPID ...": the command may hold spaces and parentheses.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (!(rest >> state >> parent) || parent != getpid()) continue;
        if (std::string_view(line).substr(open + 1, close - open - 1) == network_process_name) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The private writable memory a process has mapped, which RLIMIT_DATA bounds.
std::optional<std::size_t> mapped_data_bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmData:")) return std::stoull(line.substr(7)) * 1024;
    }
    return std::nullopt;
}

struct EndWatch {
    int process_fd;
    std::function<void()> on_end;
};

gboolean on_process_end(gint, GIOCondition, gpointer watch) {
    static_cast<EndWatch*>(watch)->on_end();
    return G_SOURCE_REMOVE;
}

void forget_watch(gpointer data) {
    auto* watch = static_cast<EndWatch*>(data);
    close(watch->process_fd);
    delete watch;
}

std::string cause() { return std::string(" (") + std::strerror(errno) + ")"; }

}  // namespace

Status limit_network_process_memory(std::size_t headroom_bytes, const std::function<void()>& on_end) {
    for (const pid_t pid : network_processes()) {
        rlimit current{};
        if (prlimit(pid, RLIMIT_DATA, nullptr, &current) != 0) {
            return failure("its limits could not be read" + cause());
        }
        if (current.rlim_cur != RLIM_INFINITY) continue;  // bounded at an earlier load
        const std::optional<std::size_t> mapped = mapped_data_bytes(pid);
        if (!mapped) return failure("its memory could not be read");
        // Readable once the process has ended.
        const int process_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (process_fd < 0) return failure("its end could not be watched" + cause());
        g_unix_fd_add_full(G_PRIORITY_DEFAULT, process_fd, G_IO_IN, on_process_end, new EndWatch{process_fd, on_end},
                           forget_watch);
        const rlimit bound{*mapped + headroom_bytes, *mapped + headroom_bytes};
        if (prlimit(pid, RLIMIT_DATA, &bound, nullptr) != 0) return failure("its limit could not be set" + cause());
    }
    return {};
}

}  // namespace qv::gtk
