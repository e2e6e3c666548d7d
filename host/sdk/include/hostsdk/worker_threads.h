#pragma once

#include "hostsdk/export.h"

// The threads the host's own bulk work on geometry arrays may use: the machine's count, or a
// count forced here (0 goes back to the machine's). Benchmarks compare runs on a fixed count.
extern "C" HOSTSDK_API void HostSetWorkerThreads(int threads);
