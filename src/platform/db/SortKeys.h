// The order of a client dataset's index as bytes. Each row's index fields
// are encoded into one key whose plain byte order is the index order: Null
// before any value, numbers by value, text by sort key of the collation,
// a descending field with its bytes inverted. Every place that needs the
// order (the sort, the binary search behind Locate, the place of a posted or
// fetched row) compares these keys, so all of them agree by construction.
//
// The sort does not compare rows: it encodes every row once into one arena
// and sorts small fixed-size entries (the first bytes of the key past the
// part all keys share, and where the rest lies), so that a comparison
// mostly reads two adjacent entries instead of chasing each row's values.
#pragma once

#include <QVariant>
#include <QVariantList>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/db/RowStore.h"
#include "platform/db/TextCollation.h"

namespace vantor {

enum class TKeyKind : quint8 { Text, Integer, Float, Boolean, Bytes };

// How values of a field type are ordered.
TKeyKind KeyKindOf(TFieldType type);

struct TKeyField {
  int Slot = -1;
  TKeyKind Kind = TKeyKind::Text;
  bool Descending = false;
  std::shared_ptr<const TTextCollator> Collator;  // text fields only
};
using TKeyFields = std::vector<TKeyField>;

// Appends the key of one value of the field; a value of another type than
// the field's is converted to it.
void AppendValueKey(const TKeyField& field, const QVariant& value, std::string& out);
// Appends the key of the first `count` fields of a row.
void AppendRowKey(const TKeyFields& fields, size_t count, const QVariantList& values,
                  std::string& out);

// Puts `order` (row indices of `rows`) in key order; rows with equal keys
// keep the order they came in.
void SortRowsByKey(const TKeyFields& fields, const std::vector<TRowRecord>& rows,
                   std::vector<int>& order);

// One key compared against rows whose keys are computed as they are met:
// for searches that look at a few rows out of many.
class TKeyProbe {
public:
  TKeyProbe(const TKeyFields& fields, size_t count, std::string key)
      : fields_(fields), count_(count), key_(std::move(key)) {}
  // The order of the row's key (its first `count` fields) to the probe's.
  int CompareRow(const QVariantList& values) const;

private:
  const TKeyFields& fields_;
  size_t count_;
  std::string key_;
  mutable std::string scratch_;
};

}  // namespace vantor
