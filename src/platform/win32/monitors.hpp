// Monitors as the system reports them, in physical pixels.
#pragma once

#include <windows.h>

#include "shell/shell.hpp"

namespace qv::win32 {

// The monitor's scale: its effective DPI over 96; 1 when it cannot be read.
double scale_of(HMONITOR monitor);

// No monitor for a null handle.
MonitorQuery describe_monitor(HMONITOR monitor);

}  // namespace qv::win32
