// Large blocks of memory for the program's own pools.
#pragma once
#include <cstddef>

// A block of `bytes` whose pages are already mapped in, so filling it causes no
// page faults one by one. Null when the system has no memory to give. Blocks
// are kept until the program ends.
void* AllocatePrefaulted(size_t bytes);
