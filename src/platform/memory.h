// Large blocks of memory for the program's own pools.
#pragma once
#include <cstddef>

// A block of `bytes` whose pages are already mapped in, so filling it causes no
// page faults one by one. Null when the system has no memory to give. Blocks
// are kept until the program ends.
void* AllocatePrefaulted(size_t bytes);

// Under AddressSanitizer, marks memory of a pool as out of bounds (Poison) or
// usable again (Unpoison), so a use after release is still caught although the
// memory stays with the program. Nothing otherwise.
void PoisonMemory(void* start, size_t bytes);
void UnpoisonMemory(void* start, size_t bytes);
