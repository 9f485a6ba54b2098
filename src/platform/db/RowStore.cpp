// Rows, their natural order and their pending changes.
#include "platform/db/RowStore.h"

#include "platform/db/DateTimeText.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/TextCollation.h"
#include "platform/variant/Variants.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>

namespace vantor {
namespace {

// Process-wide and atomic, so stores made on different threads get distinct serials. Counting
// starts at 1.
std::atomic<quint32> nextStoreSerial{1};

}  // namespace

TRowStore::TRowStore(int dataColumns) : dataColumns_(dataColumns), serial_(nextStoreSerial++) {}

// The new index is the count before the push. Rows only ever grow, so the index stays the row's
// identity.
int TRowStore::AddRow(QVariantList values) {
  const int row = int(Rows.size());
  Rows.push_back(TRowRecord{std::move(values), false, false, {}});
  Natural.push_back(row);
  return row;
}

// The row always goes to the end of Rows; only its natural position varies. A beforeRow that is
// not found leaves find at end, which appends it as well.
int TRowStore::InsertRow(QVariantList values, int beforeRow) {
  const int row = int(Rows.size());
  Rows.push_back(TRowRecord{std::move(values), false, false, {}});
  auto at = beforeRow < 0 ? Natural.end() : std::find(Natural.begin(), Natural.end(), beforeRow);
  Natural.insert(at, row);
  return row;
}

// Grows Details with empty refs up to the ordinal and builds the store on first use. Later calls
// return that same store and ignore dataColumns.
TRowStoreRef TRowStore::Detail(int row, int ordinal, int dataColumns) {
  auto& details = Rows[size_t(row)].Details;
  if (int(details.size()) <= ordinal) details.resize(size_t(ordinal) + 1);
  if (!details[size_t(ordinal)]) details[size_t(ordinal)] = std::make_shared<TRowStore>(dataColumns);
  return details[size_t(ordinal)];
}

// --- the change log -------------------------------------------------------------------

void TRowStore::LogInsert(int row) {
  // Current is a snapshot of the values at logging time; Original stays empty.
  TRowChange c;
  c.Kind = ukInsert;
  c.Current = Rows[size_t(row)].Values;
  c.Seq = nextSeq_++;
  log_.insert(row, c);
}

// Only the first change of a row takes Original and a sequence number. Later edits replace Current
// alone, and an inserted row stays an insert: an insert followed by two edits is one insert
// holding the final values.
void TRowStore::LogModify(int row, const QVariantList& before, const QVariantList& after) {
  auto it = log_.find(row);
  if (it == log_.end()) {
    TRowChange c;
    c.Kind = ukModify;
    c.Original = before;
    c.Seq = nextSeq_++;
    it = log_.insert(row, c);
  }
  it->Current = after;
}

// Deleting a pending insert drops the entry and discards the row, so nothing reaches the server.
// Otherwise a modify turns into a delete that keeps its Original and Seq, and an unchanged row
// logs its current values as Original.
void TRowStore::LogDelete(int row) {
  TRowRecord& r = Rows[size_t(row)];
  auto it = log_.find(row);
  if (it != log_.end() && it->Kind == ukInsert) {
    log_.erase(it);
    detailChanged_.remove(row);
    Discard(row);
    return;
  }
  if (it == log_.end()) {
    TRowChange c;
    c.Original = r.Values;
    c.Seq = nextSeq_++;
    it = log_.insert(row, c);
  }
  it->Kind = ukDelete;
  it->Current.clear();
  r.Deleted = true;
}

// The pointer refers into the log and is stale after any later log change.
const TRowChange* TRowStore::Change(int row) const {
  const auto it = log_.constFind(row);
  return it == log_.constEnd() ? nullptr : &*it;
}

void TRowStore::NoteDetailChange(int row) {
  Q_ASSERT(row >= 0 && size_t(row) < Rows.size());
  detailChanged_.insert(row);
}

// A column the client left alone (still equal to the old Original) takes the server's value;
// client edits stay. With Original 1,a, current 1,b and server 2,a, the values become 2,b and the
// Original becomes 2,a. A delete keeps an empty Current.
void TRowStore::RebaseOnServerRow(int row, const QVariantList& server) {
  const auto it = log_.find(row);
  Q_ASSERT(it != log_.end());
  QVariantList& values = Rows[size_t(row)].Values;
  for (int c = 0; c < server.size() && c < values.size(); ++c)
    if (VarSame(values.at(c), it->Original.value(c))) values[c] = server.at(c);
  it->Original = server;
  if (it->Kind != ukDelete) it->Current = values;
}

// The row stays in Rows so indexes keep their meaning; only its flags, errors and details go.
// Natural still lists it until CompactNatural.
void TRowStore::Discard(int row) {
  lastError_.remove(row);
  TRowRecord& r = Rows[size_t(row)];
  r.Discarded = true;
  r.Deleted = false;
  r.Details.clear();
}

void TRowStore::CompactNatural() {
  Natural.erase(std::remove_if(Natural.begin(), Natural.end(),
                               [this](int row) { return Rows[size_t(row)].Discarded; }),
                Natural.end());
}

TUpdateStatus TRowStore::Status(int row) const {
  auto it = log_.constFind(row);
  if (it == log_.constEnd()) return usUnmodified;
  switch (it->Kind) {
    case ukInsert: return usInserted;
    case ukDelete: return usDeleted;
    default: return usModified;
  }
}

// Counts this store's own entries plus the changes inside the details of noted rows. A row with a
// change of its own and changed details counts once, plus its detail changes.
int TRowStore::ChangeCount() const {
  int n = int(log_.size());
  for (int row : detailChanged_) {
    if (Rows[size_t(row)].Discarded) continue;
    for (const TRowStoreRef& d : Rows[size_t(row)].Details)
      if (d) n += d->ChangeCount();
  }
  return n;
}

// Details are cancelled even when the row has no change of its own. An undone insert is discarded,
// while a modify or delete gets its original values back.
void TRowStore::RevertRow(int row) {
  lastError_.remove(row);
  TRowRecord& r = Rows[size_t(row)];
  for (const TRowStoreRef& d : r.Details)
    if (d) d->CancelAll();
  detailChanged_.remove(row);
  auto it = log_.find(row);
  if (it == log_.end()) return;
  // Copied because erase would invalidate the iterator.
  const TRowChange c = *it;
  log_.erase(it);
  if (c.Kind == ukInsert) {
    Discard(row);
    return;
  }
  r.Values = c.Original;
  r.Deleted = false;
}

// Keys are copied first because RevertRow erases as it goes. The second pass reaches rows noted
// only for their details, and compacting drops the undone inserts.
void TRowStore::CancelAll() {
  const QList<int> logged = log_.keys();
  for (int row : logged) RevertRow(row);
  const QList<int> detailRows = detailChanged_.values();
  for (int row : detailRows) RevertRow(row);
  CompactNatural();
}

// Details merge first. An applied delete is discarded, while inserts and modifies keep their
// current values as the fetched state.
void TRowStore::MergeRow(int row) {
  lastError_.remove(row);
  TRowRecord& r = Rows[size_t(row)];
  for (const TRowStoreRef& d : r.Details)
    if (d) d->MergeAll();
  detailChanged_.remove(row);
  auto it = log_.find(row);
  if (it == log_.end()) return;
  const bool deleted = it->Kind == ukDelete;
  log_.erase(it);
  if (deleted) Discard(row);
}

void TRowStore::MergeAll() {
  const QList<int> logged = log_.keys();
  for (int row : logged) MergeRow(row);
  const QList<int> detailRows = detailChanged_.values();
  for (int row : detailRows) MergeRow(row);
  CompactNatural();
}

// Own changes sort by Seq. Rows changed only in their details get a key of max/2 plus the row
// index, which places them after every sequence number and in row order: seqs 3 and 1 on rows 5
// and 2, plus a detail-only row 0, give 2, 5, 0.
std::vector<int> TRowStore::ChangedRows() const {
  std::vector<std::pair<quint64, int>> order;
  for (auto it = log_.constBegin(); it != log_.constEnd(); ++it) order.push_back({it->Seq, it.key()});
  // Rows changed only in their details follow, in row order.
  for (int row : detailChanged_)
    if (!log_.contains(row) && !Rows[size_t(row)].Discarded)
      order.push_back({std::numeric_limits<quint64>::max() / 2 + quint64(row), row});
  std::sort(order.begin(), order.end());
  std::vector<int> out;
  out.reserve(order.size());
  for (const auto& p : order) out.push_back(p.second);
  return out;
}

// --- values from packets -------------------------------------------------------------------

QVariant NormalizeStored(TFieldType type, const QVariant& v) {
  // An invalid variant becomes Null. Null, a value already of the wanted type, or an unknown
  // wanted type is returned as it is.
  if (!v.isValid()) return Null();
  if (VarIsNull(v)) return v;
  const int want = StoredTypeId(type);
  if (v.typeId() == want || want == QMetaType::UnknownType) return v;
  bool ok = false;
  switch (want) {
    case QMetaType::Int: {
      const qlonglong i = v.toLongLong(&ok);
      // Values outside the int range stay as they came: 3000000000 stays a LongLong.
      return ok && i >= INT_MIN && i <= INT_MAX ? QVariant(int(i)) : v;
    }
    case QMetaType::LongLong: {
      const qlonglong i = v.toLongLong(&ok);
      return ok ? QVariant(i) : v;
    }
    case QMetaType::Double: {
      if (v.typeId() == QMetaType::QDate) return DateToDateTime(v.toDate());
      if (v.typeId() == QMetaType::QDateTime) return QDateTimeToDateTime(v.toDateTime());
      // Text is parsed as a date only for date and time fields; text that does not parse is kept.
      if (v.typeId() == QMetaType::QString && (type == ftDate || type == ftTime || type == ftDateTime)) {
        TDateTime t = 0;
        return TryTextToDateTime(v.toString(), t) ? QVariant(t) : v;
      }
      const double d = v.toDouble(&ok);
      return ok ? QVariant(d) : v;
    }
    case QMetaType::Bool:
      if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // True only when the first non-blank character is one of Y, y, T, t or 1. So "yes" is
        // true, while "no" and "" are false.
        return !s.isEmpty() && QStringLiteral("YyTt1").contains(s.at(0));
      }
      return v.toBool();
    case QMetaType::QByteArray:
      return v.typeId() == QMetaType::QString ? QVariant(v.toString().toLatin1()) : v;
    default:
      // Other stored types take text. A double is written with 15 significant digits, so 0.1 gives
      // "0.1".
      return v.typeId() == QMetaType::Double ? QVariant(QString::number(v.toDouble(), 'g', 15))
                                             : QVariant(v.toString());
  }
}

// Rows are taken over: a packet's rows, given by moving, go into the store
// without a copy. A decoded packet holds its cells in their stored form
// already, so a cell is looked at only when its type differs (Null stays as
// it is; Unassigned becomes Null).
void LoadPacketRows(TRowStore& store, const TFieldDefs& defs, QList<QVariantList> rows) {
  // Works out the stored type and nested ordinal of each column once: fields Int, DataSet, Text,
  // DataSet give ordinals -1, 0, -1, 1.
  const int n = defs.Count();
  std::vector<int> nestedOrdinal(size_t(n), -1);
  std::vector<int> storedType(static_cast<size_t>(n));
  int ordinal = 0;
  for (int c = 0; c < n; ++c) {
    storedType[size_t(c)] = StoredTypeId(defs.Items(c).DataType);
    if (defs.Items(c).DataType == ftDataSet) nestedOrdinal[size_t(c)] = ordinal++;
  }
  // Only a first load reserves: reserving for every packet would copy all
  // rows again each time.
  if (store.Rows.empty()) {
    store.Rows.reserve(size_t(rows.size()));
    store.Natural.reserve(size_t(rows.size()));
  }
  for (QVariantList& packetRow : rows) {
    QVariantList values = std::move(packetRow);
    while (values.size() < n) values.append(Null());
    if (values.size() > n) values.resize(n);
    std::vector<TRowStoreRef> details;
    for (int c = 0; c < n; ++c) {
      const int type = values.at(c).typeId();
      if (nestedOrdinal[size_t(c)] >= 0) {
        // A nested cell becomes a detail store at its ordinal, and the cell itself is left Null.
        details.resize(size_t(ordinal));
        details[size_t(nestedOrdinal[size_t(c)])] = StoreFromPacketRows(defs.Items(c).ChildDefs(), values.at(c));
        values[c] = Null();
      } else if (type != storedType[size_t(c)] && type != QMetaType::Nullptr) {
        values[c] = NormalizeStored(defs.Items(c).DataType, values.at(c));
      }
    }
    const int row = store.AddRow(std::move(values));
    // Attached after AddRow, which always creates a record with no details.
    store.Rows[size_t(row)].Details = std::move(details);
  }
}

// Converts each row with toList and loads the rows as a fresh store, recursing through
// LoadPacketRows.
TRowStoreRef StoreFromPacketRows(const TFieldDefs& defs, const QVariant& rows) {
  auto store = std::make_shared<TRowStore>(defs.Count());
  const QVariantList given = rows.toList();
  QList<QVariantList> list;
  list.reserve(given.size());
  for (const QVariant& r : given) list << r.toList();
  LoadPacketRows(*store, defs, std::move(list));
  return store;
}

// --- ordering ----------------------------------------------------------------------------------

int CompareStored(const QVariant& a, const QVariant& b, bool caseInsensitive) {
  const bool an = VarIsBlank(a), bn = VarIsBlank(b);
  // Blanks sort first, and two blanks are equal.
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  const int ta = a.typeId(), tb = b.typeId();
  if (ta == QMetaType::QString && tb == QMetaType::QString)
    return TTextCollator::Current(caseInsensitive)
        ->Compare(Held<QString>(a), Held<QString>(b));
  const auto integral = [](int t) { return t == QMetaType::Int || t == QMetaType::LongLong; };
  // Int and LongLong are compared as 64-bit integers, so large values are not rounded through
  // double.
  if (integral(ta) && integral(tb)) {
    const qlonglong x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray) {
    const int c = a.toByteArray().compare(b.toByteArray());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Text against a non-text value compares their string forms code unit by code unit: 10 against
  // "9" orders "10" first.
  if (ta == QMetaType::QString || tb == QMetaType::QString) {
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Everything else is compared as doubles. A NaN fails both tests and so compares equal.
  const double x = a.toDouble(), y = b.toDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace vantor
