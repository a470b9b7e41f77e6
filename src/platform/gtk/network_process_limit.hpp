// What the page puts into Blobs, and what it fetches, WebKit's network
// process holds, outside any sandbox. WebKit's own watch over that process
// goes with its memory-pressure monitor, which the host keeps off (it would
// wake the host every few seconds), so the kernel bounds it instead.
#pragma once

#include <cstddef>
#include <functional>

#include "shell/result.hpp"

namespace qv::gtk {

// Lets each network process of this program's that has none yet map at most
// `headroom_bytes` more private writable memory than it holds now: past
// that, its allocations fail and it ends. WebKit then starts another, for a
// page that has lost what the first held for it: `on_end` runs, from the
// main loop, once the bounded process has ended (the kernel says so; nothing
// polls). Called once the process has served the page, so that what it needs
// to run is already mapped.
Status limit_network_process_memory(std::size_t headroom_bytes, const std::function<void()>& on_end);

}  // namespace qv::gtk
