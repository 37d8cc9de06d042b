// Counting heap functions: with glibc, malloc and its companions are replaced
// by ones that count and forward to the C library's own; elsewhere the
// replaceable operator new and delete count.
#include "AllocCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> g_allocs{0};
std::atomic<uint64_t> g_frees{0};

void CountAlloc()
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
}

void CountFree()
{
    g_frees.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

AllocCount CurrentAllocCount()
{
    return {g_allocs.load(std::memory_order_relaxed), g_frees.load(std::memory_order_relaxed)};
}

#if defined(__GLIBC__)

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
    CountAlloc();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    CountAlloc();
    return __libc_calloc(count, size);
}

// A realloc of a block counts as a free and an allocation; of null as an
// allocation; to size 0 as a free.
void* realloc(void* p, size_t size)
{
    if (p)
        CountFree();
    if (size || !p)
        CountAlloc();
    return __libc_realloc(p, size);
}

void free(void* p)
{
    if (p)
        CountFree();
    __libc_free(p);
}

}  // extern "C"

#else

void* operator new(std::size_t size)
{
    CountAlloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    if (p)
        CountFree();
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

#endif
