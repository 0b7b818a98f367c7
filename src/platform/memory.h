// Large ranges of memory for the program's own pools.
#pragma once
#include <cstddef>

// Address space for a pool that grows in place, so its contents never move:
// `bytes` reserved at a multiple of `alignment` (a power of two, at least a
// page), none of it usable yet and none of it counted as memory in use. Null
// when the process has no address space of that size left. Kept until the
// program ends.
void* ReserveAddressSpace(size_t bytes, size_t alignment);

// Makes the whole pages of [start, start + bytes) of a reserved range usable,
// in large pages while the system has them ready. False when the system has
// no memory to give.
bool CommitMemory(void* start, size_t bytes);

// Maps in the pages of committed memory now, all in one request, so filling it
// causes no page faults one by one. False when the system could not.
bool PrefaultMemory(void* start, size_t bytes);

// Under AddressSanitizer, marks memory of a pool as out of bounds (Poison) or
// usable again (Unpoison), so a use after release is still caught although the
// memory stays with the program. Nothing otherwise.
void PoisonMemory(void* start, size_t bytes);
void UnpoisonMemory(void* start, size_t bytes);
