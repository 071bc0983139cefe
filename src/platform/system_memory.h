// How much memory the process uses and the device has, for components that pause work when
// memory runs short (the remote image loader). Linux: /proc and sysconf. Any thread.
#pragma once

#include <cstdint>

namespace tintaro {

// The process's resident memory in bytes; -1 when unknown.
std::int64_t ProcessMemoryBytes();
// The device's physical memory in bytes; -1 when unknown.
std::int64_t DeviceMemoryBytes();
// Whether the process uses more than half of the device's memory (false when either is unknown).
bool MemoryUsageIsHigh();

}  // namespace tintaro
