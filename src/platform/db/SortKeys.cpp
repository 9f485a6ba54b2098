// Index keys: the encoding of each kind of value, and the keyed sort.
#include "platform/db/SortKeys.h"

#include "platform/db/BulkBuffer.h"
#include "platform/db/FieldTypes.h"
#include "platform/variant/Variants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace vantor {
namespace {

// Tags put Null before every value whatever its kind.
constexpr char kNullTag = 0x01;
constexpr char kValueTag = 0x02;

void AppendBigEndian(quint64 bits, std::string& out) {
  char bytes[8];
  for (int i = 7; i >= 0; --i, bits >>= 8) bytes[i] = char(bits & 0xff);
  out.append(bytes, 8);
}

// Two's complement with the sign bit flipped orders as unsigned.
void AppendInteger(qint64 v, std::string& out) {
  AppendBigEndian(quint64(v) ^ (quint64(1) << 63), out);
}

// IEEE bits order as unsigned once negatives are inverted and positives get
// the sign bit; -0 is 0 and every NaN the same NaN, after all numbers.
void AppendFloat(double v, std::string& out) {
  if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
  if (v == 0) v = 0;
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const quint64 sign = quint64(1) << 63;
  AppendBigEndian((bits & sign) ? ~bits : (bits | sign), out);
}

// Bytes may hold zeros: a zero is written 00 FF and the value ends with
// 00 00, so that no value's bytes are a prefix of another's.
void AppendBytes(const QByteArray& b, std::string& out) {
  for (char c : b) {
    out.push_back(c);
    if (c == 0) out.push_back(char(0xff));
  }
  out.append(2, '\0');
}

void AppendText(const TKeyField& field, const QVariant& v, std::string& out) {
  if (v.typeId() == QMetaType::QString)
    field.Collator->AppendSortKey(Held<QString>(v), out);
  else
    field.Collator->AppendSortKey(v.toString(), out);
}

int CompareBytes(const char* a, size_t la, const char* b, size_t lb) {
  const int c = std::memcmp(a, b, std::min(la, lb));
  if (c != 0) return c < 0 ? -1 : 1;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

// A row in the sort: the key bytes that follow the part every key shares,
// as a number, and where the whole key lies in the arena. Keys are laid
// down in the incoming order, so the first of two equal keys lies first.
struct TSortEntry {
  quint64 Head;
  quint64 Offset;
  quint32 Length;
  qint32 Row;
};

size_t SharedPrefix(const char* arena, std::span<const TSortEntry> entries) {
  if (entries.empty()) return 0;
  const char* first = arena + entries[0].Offset;
  size_t shared = entries[0].Length;
  for (const TSortEntry& e : entries) {
    const char* key = arena + e.Offset;
    const size_t n = std::min<size_t>(shared, e.Length);
    size_t i = 0;
    while (i < n && key[i] == first[i]) ++i;
    shared = i;
    if (shared == 0) break;
  }
  return shared;
}

// Encoding a row reads its value list, then each text's characters: two
// dependent loads that miss the cache once the rows outgrow it. Asking for
// them some rows ahead overlaps those misses with the work on the rows
// between.
constexpr size_t kListsAhead = 16;
constexpr size_t kTextsAhead = 8;

void PrefetchList(const TRowRecord& row) { __builtin_prefetch(row.Values.constData()); }

void PrefetchTexts(const TKeyFields& fields, const TRowRecord& row) {
  for (const TKeyField& f : fields) {
    if (f.Kind != TKeyKind::Text || f.Slot >= row.Values.size()) continue;
    const QVariant& v = row.Values.at(f.Slot);
    if (v.typeId() == QMetaType::QString)
      __builtin_prefetch(Held<QString>(v).constData());
  }
}

quint64 HeadAt(const char* key, size_t length, size_t from) {
  quint64 head = 0;
  for (size_t i = 0; i < 8; ++i)
    head = (head << 8) | (from + i < length ? quint8(key[from + i]) : 0);
  return head;
}

// The keys of the rows strung together in the incoming order. A key is
// encoded into a string first, as the encoders append to strings, and then
// copied here: a few dozen bytes per row.
class TKeyArena {
public:
  explicit TKeyArena(size_t expected) : bytes_(expected) {}
  const char* Data() const { return bytes_.Data(); }
  size_t Size() const { return size_; }
  void Append(const std::string& key) {
    if (key.size() > bytes_.Capacity() - size_)
      bytes_.Reserve(std::max(bytes_.Capacity() * 2, size_ + key.size()), size_);
    std::memcpy(bytes_.Data() + size_, key.data(), key.size());
    size_ += key.size();
  }

private:
  TBulkBuffer bytes_;
  size_t size_ = 0;
};

// Encodes the key of every row of `order` into the arena, in that order.
void EncodeRows(const TKeyFields& fields, const std::vector<TRowRecord>& rows,
                const std::vector<int>& order, TKeyArena& arena, std::span<TSortEntry> entries) {
  const size_t n = order.size();
  std::string key;
  for (size_t i = 0; i < n; ++i) {
    if (i + kListsAhead < n) PrefetchList(rows[size_t(order[i + kListsAhead])]);
    if (i + kTextsAhead < n) PrefetchTexts(fields, rows[size_t(order[i + kTextsAhead])]);
    key.clear();
    AppendRowKey(fields, fields.size(), rows[size_t(order[i])].Values, key);
    entries[i] = {0, arena.Size(), quint32(key.size()), order[i]};
    arena.Append(key);
  }
}

}  // namespace

TKeyKind KeyKindOf(TFieldType type) {
  switch (StoredTypeId(type)) {
    case QMetaType::Int:
    case QMetaType::LongLong: return TKeyKind::Integer;
    case QMetaType::Double: return TKeyKind::Float;
    case QMetaType::Bool: return TKeyKind::Boolean;
    case QMetaType::QByteArray: return TKeyKind::Bytes;
    default: return TKeyKind::Text;
  }
}

void AppendValueKey(const TKeyField& field, const QVariant& value, std::string& out) {
  const size_t start = out.size();
  if (VarIsBlank(value)) {
    out.push_back(kNullTag);
  } else {
    out.push_back(kValueTag);
    switch (field.Kind) {
      case TKeyKind::Integer: AppendInteger(value.toLongLong(), out); break;
      case TKeyKind::Float: AppendFloat(value.toDouble(), out); break;
      case TKeyKind::Boolean: out.push_back(value.toBool() ? 1 : 0); break;
      case TKeyKind::Bytes: AppendBytes(value.toByteArray(), out); break;
      case TKeyKind::Text: AppendText(field, value, out); break;
    }
  }
  // Inverting every byte of a prefix-free code reverses its order and keeps
  // it prefix-free, so the fields after this one still compare as before.
  if (field.Descending)
    for (size_t i = start; i < out.size(); ++i) out[i] = char(~quint8(out[i]));
}

void AppendRowKey(const TKeyFields& fields, size_t count, const QVariantList& values,
                  std::string& out) {
  static const QVariant null;
  for (size_t i = 0; i < count && i < fields.size(); ++i) {
    const int slot = fields[i].Slot;
    AppendValueKey(fields[i], slot < values.size() ? values.at(slot) : null, out);
  }
}

void SortRowsByKey(const TKeyFields& fields, const std::vector<TRowRecord>& rows,
                   std::vector<int>& order) {
  if (fields.empty() || order.size() < 2) return;
  const size_t n = order.size();
  // Both arrays are written once, front to back, and live only for the sort.
  TBulkBuffer entryMemory(n * sizeof(TSortEntry));
  const std::span<TSortEntry> entries(reinterpret_cast<TSortEntry*>(entryMemory.Data()), n);
  TKeyArena arena(n * 24);
  EncodeRows(fields, rows, order, arena, entries);
  const char* base = arena.Data();
  const size_t shared = SharedPrefix(base, entries);
  for (TSortEntry& e : entries) e.Head = HeadAt(base + e.Offset, e.Length, shared);
  const size_t tail = shared + 8;
  std::sort(entries.begin(), entries.end(), [base, tail](const TSortEntry& a, const TSortEntry& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    if (a.Length > tail && b.Length > tail) {
      const int c = std::memcmp(base + a.Offset + tail, base + b.Offset + tail,
                                std::min(a.Length, b.Length) - tail);
      if (c != 0) return c < 0;
    }
    if (a.Length != b.Length) return a.Length < b.Length;
    return a.Offset < b.Offset;
  });
  for (size_t i = 0; i < n; ++i) order[i] = entries[i].Row;
}

int TKeyProbe::CompareRow(const QVariantList& values) const {
  scratch_.clear();
  AppendRowKey(fields_, count_, values, scratch_);
  return CompareBytes(scratch_.data(), scratch_.size(), key_.data(), key_.size());
}

}  // namespace vantor
