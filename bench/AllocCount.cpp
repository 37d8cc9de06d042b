// Counting heap functions: with glibc, malloc and its companions are replaced
// by ones that count and forward to the C library's own; elsewhere the
// replaceable operator new and delete count.
#include "AllocCount.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that counting costs no locked instruction; plain zeros,
// which need no initialisation before a thread's first allocation.
thread_local uint64_t t_allocs = 0;
thread_local uint64_t t_frees = 0;

void CountAlloc()
{
    ++t_allocs;
}

void CountFree()
{
    ++t_frees;
}

}  // namespace

AllocCount CurrentAllocCount()
{
    return {t_allocs, t_frees};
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
