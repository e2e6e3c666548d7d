#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace hostheap {

// The lock of the heap's shared parts. On Windows a slim reader/writer lock: it waits in user
// space, where the C run-time's mutex goes to the system's event objects whenever two threads
// meet, which a heap shared by a dozen threads does thousands of times per call.
#ifdef _WIN32
class HeapLock {
public:
    void lock() { AcquireSRWLockExclusive(&srw); }
    void unlock() { ReleaseSRWLockExclusive(&srw); }

private:
    SRWLOCK srw = SRWLOCK_INIT;
};
#else
using HeapLock = std::mutex;
#endif

}  // namespace hostheap
