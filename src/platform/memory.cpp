#include "platform/memory.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELOMAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELOMAR_ASAN 1
#endif
#endif
#if VELOMAR_ASAN
#include <sanitizer/asan_interface.h>
#endif

void* AllocatePrefaulted(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void PoisonMemory(void* start, size_t bytes) {
#if VELOMAR_ASAN
  ASAN_POISON_MEMORY_REGION(start, bytes);
#else
  (void)start;
  (void)bytes;
#endif
}

void UnpoisonMemory(void* start, size_t bytes) {
#if VELOMAR_ASAN
  ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#else
  (void)start;
  (void)bytes;
#endif
}
