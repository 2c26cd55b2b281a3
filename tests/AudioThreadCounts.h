// SPDX-License-Identifier: GPL-3.0-or-later
// Counts what one thread, marked as the audio thread, does that real-time code must not:
// allocations, write() calls and mutex locks. It replaces the program's global allocation
// functions and stands in front of the C library's write() and pthread_mutex_lock(), so include
// it in exactly one source file of a test program. Code compiled into the program calls these
// directly; a plug-in module loaded later reaches them when the program exports its symbols.
#pragma once

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace OvraTest
{
struct AudioThreadCounts
{
    long allocations = 0, writes = 0, locks = 0;
};

namespace Counting
{
inline thread_local bool onAudioThread = false;
inline std::atomic<long> allocations { 0 };
inline std::atomic<long> writes { 0 };
inline std::atomic<long> locks { 0 };

inline void count (std::atomic<long>& counter)
{
    if (onAudioThread)
        counter.fetch_add (1, std::memory_order_relaxed);
}

inline void* allocate (std::size_t size)
{
    count (allocations);

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

using MutexLock = int (*) (pthread_mutex_t*);

inline MutexLock libraryMutexLock()
{
    static const auto next = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return next;
}
} // namespace Counting

/** Marks the current thread as the audio thread and clears the counts for as long as it lives. */
struct AudioThreadScope
{
    AudioThreadScope()
    {
        Counting::allocations = 0;
        Counting::writes = 0;
        Counting::locks = 0;
        Counting::onAudioThread = true;
    }

    ~AudioThreadScope() { Counting::onAudioThread = false; }

    static AudioThreadCounts counts()
    {
        return { Counting::allocations.load(), Counting::writes.load(), Counting::locks.load() };
    }
};
} // namespace OvraTest

void* operator new (std::size_t size) { return OvraTest::Counting::allocate (size); }
void* operator new[] (std::size_t size) { return OvraTest::Counting::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return OvraTest::Counting::allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return OvraTest::Counting::allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C"
{
ssize_t write (int fd, const void* data, size_t size)
{
    OvraTest::Counting::count (OvraTest::Counting::writes);
    return syscall (SYS_write, fd, data, size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    OvraTest::Counting::count (OvraTest::Counting::locks);
    return OvraTest::Counting::libraryMutexLock() (mutex);
}
}
