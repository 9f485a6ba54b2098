// Memory for the large arrays that a sort fills once and drops: the keys of
// every row and the entries that are sorted. For a dataset of a million rows
// they run to tens of megabytes, and taking those from the heap means a page
// fault per 4 KiB page on first write; under a hypervisor such a fault costs
// more than the writes it serves, so the sort of ten times the rows grew by
// far more than ten times. A large buffer is therefore mapped on its own and
// asked for huge pages (one fault per 2 MiB). A small one comes from the heap,
// whose freed blocks are mostly still paged in.
#pragma once

#include <cstddef>

namespace vantor {

class TBulkBuffer {
public:
  // From this size on a buffer is mapped rather than taken from the heap.
  static constexpr size_t kMappedFrom = size_t(4) << 20;

  TBulkBuffer() = default;
  explicit TBulkBuffer(size_t capacity) { Reserve(capacity, 0); }
  ~TBulkBuffer() { Release(); }
  TBulkBuffer(const TBulkBuffer&) = delete;
  TBulkBuffer& operator=(const TBulkBuffer&) = delete;

  // Aligned for any scalar type; the bytes are uninitialised.
  char* Data() { return data_; }
  const char* Data() const { return data_; }
  size_t Capacity() const { return capacity_; }
  bool Mapped() const { return mapping_ != nullptr; }
  // Makes room for at least `capacity` bytes, keeping the first `keep` of the
  // old ones. Raises std::bad_alloc when memory is short.
  void Reserve(size_t capacity, size_t keep);

private:
  void Release();

  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t mappedBytes_ = 0;  // the whole mapping, alignment slack included
  char* mapping_ = nullptr;
};

}  // namespace vantor
