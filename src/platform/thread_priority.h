// Threads that load, decode or free content in the background give way to the main thread: on a
// device with few cores a frame otherwise waits while a decode holds the core it needs.
#pragma once

namespace tintaro {

// Lowers the calling thread's scheduling priority (a nice value of 10 on Linux; nothing where the
// platform has no per-thread priority). Call it first thing on a background thread.
void LowerThisThreadsPriority();

}  // namespace tintaro
