// Heap allocations and frees of the calling thread, counted for the
// benchmarks' allocations-per-operation figures. With glibc every malloc,
// calloc and realloc is counted, whoever calls it (operator new, libraries
// that allocate with malloc themselves); elsewhere only operator new and
// delete are.
#pragma once

#include <cstdint>

struct AllocCount
{
    uint64_t allocs = 0;
    uint64_t frees = 0;
};

// The calling thread's counts since it started.
AllocCount CurrentAllocCount();
