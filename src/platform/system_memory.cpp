/*
 * Reads memory figures in pages, turns them into bytes, and compares the process's share with the
 * device's.
 */
#include "platform/system_memory.h"

#include <unistd.h>

#include <fstream>

namespace tintaro {

std::int64_t ProcessMemoryBytes() {
  // statm: total program size, then the resident set, in pages.
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  const long page = sysconf(_SC_PAGESIZE);
  // For example, 5000 resident pages of 4096 bytes give 20,480,000.
  return page > 0 ? resident * page : -1;
}

std::int64_t DeviceMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<std::int64_t>(pages) * page : -1;
}

bool MemoryUsageIsHigh() {
  const std::int64_t used = ProcessMemoryBytes(), total = DeviceMemoryBytes();
  // The first two tests keep an unknown -1 out of the comparison.
  return used >= 0 && total > 0 && used > total / 2;
}

}  // namespace tintaro
