// The keyed sort at row counts whose working arrays are mapped rather than
// taken from the heap, and the bulk buffers those arrays live in.
#include <gtest/gtest.h>

#include <QString>
#include <QVariantList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "platform/db/BulkBuffer.h"
#include "platform/db/SortKeys.h"
#include "platform/db/TextCollation.h"

namespace vantor::test {
namespace {

char Pattern(size_t i) { return char((i * 31 + 7) % 251); }

// Growing keeps the bytes asked for, whether either side is a heap block or a
// mapping; asking for less than there is changes nothing.
TEST(BulkBufferTest, ReserveKeepsTheWrittenBytes) {
  constexpr size_t kLarge = TBulkBuffer::kMappedFrom;
  struct TCase {
    const char* What;
    size_t From, To, Keep;
  };
  const TCase cases[] = {
      {"heap to heap", 1000, 5000, 1000},
      {"heap to mapping", 1000, kLarge + 1, 1000},
      {"mapping to mapping", kLarge, 3 * kLarge, kLarge},
      {"mapping to mapping, fewer kept", kLarge + 3, 2 * kLarge, 100},
      {"smaller than there is", kLarge, 10, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TBulkBuffer b(c.From);
    ASSERT_GE(b.Capacity(), c.From);
    for (size_t i = 0; i < c.From; ++i) b.Data()[i] = Pattern(i);
    const char* before = b.Data();
    b.Reserve(c.To, c.Keep);
    ASSERT_GE(b.Capacity(), std::max(c.From, c.To));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.Data()) % alignof(std::max_align_t), 0u);
    if (c.To <= c.From) {
      EXPECT_EQ(b.Data(), before);
    }
    const size_t kept = c.To <= c.From ? c.From : c.Keep;
    size_t wrong = 0;
    for (size_t i = 0; i < kept; ++i) wrong += b.Data()[i] != Pattern(i);
    EXPECT_EQ(wrong, 0u);
    b.Data()[b.Capacity() - 1] = 1;  // the whole capacity is writable
#if defined(__linux__)
    EXPECT_EQ(b.Mapped(), std::max(c.From, c.To) >= kLarge);
#endif
  }
}

// Enough rows that the sort's arrays are mapped, keys longer than the first
// estimate of the arena so that it grows midway, and each name many times:
// the order must be that of a stable sort of the keys, so equal names keep
// the incoming order, which here is not the order of the rows.
TEST(SortRowsByKeyTest, LargeSortIsAStableSortOfTheRowKeys) {
  constexpr int kRows = 200000;
  constexpr int kNames = 5000;
  TKeyFields fields{{0, TKeyKind::Text, false, TTextCollator::Open(QStringLiteral("en"), false)},
                    {1, TKeyKind::Integer, true, nullptr}};
  std::vector<TRowRecord> rows(kRows);
  for (int i = 0; i < kRows; ++i) {
    const int name = int((qint64(i) * 7919) % kNames);
    rows[size_t(i)].Values = {QStringLiteral("Supplier %1 of the Northern Region").arg(name),
                              i % 3 == 0 ? QVariant() : QVariant(i % 7)};
  }
  std::vector<int> order(kRows);
  for (int i = 0; i < kRows; ++i) order[size_t(i)] = int((qint64(i) * 104729) % kRows);
  std::vector<std::string> keys(kRows);
  for (int r = 0; r < kRows; ++r)
    AppendRowKey(fields, fields.size(), rows[size_t(r)].Values, keys[size_t(r)]);
  ASSERT_GT(keys[0].size(), 24u);
  ASSERT_GE(kRows * 24u, TBulkBuffer::kMappedFrom);

  std::vector<int> expected = order;
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
  SortRowsByKey(fields, rows, order);
  ASSERT_EQ(order.size(), expected.size());
  size_t firstWrong = 0;
  while (firstWrong < order.size() && order[firstWrong] == expected[firstWrong]) ++firstWrong;
  EXPECT_EQ(firstWrong, order.size()) << "first difference at " << firstWrong;
}

}  // namespace
}  // namespace vantor::test
