// Bulk buffers: heap blocks when small, huge-page mappings when large.
#include "platform/db/BulkBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantor {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

struct TBlock {
  char* Data = nullptr;
  char* Mapping = nullptr;
  size_t MappedBytes = 0;
};

// A mapping with room to start on a huge-page boundary: the kernel backs only
// aligned 2 MiB stretches of an advised range with huge pages. Where there is
// no such mapping the block comes from the heap after all.
TBlock Allocate(size_t bytes) {
#if defined(__linux__)
  if (bytes >= TBulkBuffer::kMappedFrom) {
    const size_t total = bytes + kHugePage;
    void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    char* mapping = static_cast<char*>(p);
    const auto at = reinterpret_cast<std::uintptr_t>(mapping);
    char* data = mapping + ((kHugePage - at % kHugePage) % kHugePage);
#if defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are off the buffer still works.
    madvise(data, bytes, MADV_HUGEPAGE);
#endif
    return {data, mapping, total};
  }
#endif
  char* data = static_cast<char*>(std::malloc(std::max<size_t>(bytes, 1)));
  if (!data) throw std::bad_alloc();
  return {data, nullptr, 0};
}

void Free(const TBlock& block) {
#if defined(__linux__)
  if (block.Mapping) {
    munmap(block.Mapping, block.MappedBytes);
    return;
  }
#endif
  std::free(block.Data);
}

}  // namespace

void TBulkBuffer::Reserve(size_t capacity, size_t keep) {
  if (capacity <= capacity_ && data_) return;
  const TBlock block = Allocate(capacity);
  if (data_ && keep) std::memcpy(block.Data, data_, std::min(keep, capacity_));
  Release();
  data_ = block.Data;
  mapping_ = block.Mapping;
  mappedBytes_ = block.MappedBytes;
  capacity_ = capacity;
}

void TBulkBuffer::Release() {
  if (data_) Free({data_, mapping_, mappedBytes_});
  data_ = mapping_ = nullptr;
  capacity_ = mappedBytes_ = 0;
}

}  // namespace vantor
