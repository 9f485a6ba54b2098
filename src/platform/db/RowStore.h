// The rows of a client dataset and their change log. Rows are never moved or
// erased while the dataset is open: a row's index in Rows is its identity
// (bookmarks are built from it), deleted rows are kept until their deletion
// is applied or cancelled, and the order the rows came in (their natural
// order) is kept apart from any index. The pending change of a row is a
// TRowChange of its own in the log, keyed by the row's index.
//
// Nested datasets: each row holds, per nested column, a store of its own
// detail rows with its own log; a row whose details changed is listed in
// DetailChanged so that the master finds them without scanning every row.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantList>
#include <memory>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/db/FieldDefs.h"

namespace vantor {

struct TRowChange {
  TUpdateKind Kind = ukModify;
  QVariantList Original;   // as fetched (empty for an insert)
  QVariantList Current;    // as posted last (empty for a delete)
  quint64 Seq = 0;         // when the row first changed: the order of the delta
};

class TRowStore;
using TRowStoreRef = std::shared_ptr<TRowStore>;

struct TRowRecord {
  QVariantList Values;
  bool Deleted = false;    // deleted, not yet applied
  bool Discarded = false;  // gone for good (an undone insert, an applied delete)
  std::vector<TRowStoreRef> Details;  // by nested-column ordinal, made on demand
};

class TRowStore {
public:
  explicit TRowStore(int dataColumns);

  int DataColumns() const { return dataColumns_; }
  quint32 Serial() const { return serial_; }
  std::vector<TRowRecord> Rows;
  // Rows in the order they came; discarded rows may linger until compacted.
  std::vector<int> Natural;

  bool IsLive(int row) const {
    Q_ASSERT(row >= 0 && size_t(row) < Rows.size());
    return !Rows[size_t(row)].Deleted && !Rows[size_t(row)].Discarded;
  }
  // Appends a row at the end of the natural order; answers its index.
  int AddRow(QVariantList values);
  // A new row placed before `beforeRow` in the natural order (-1: at the end).
  int InsertRow(QVariantList values, int beforeRow);
  // The detail store of a row's nested column, made when missing.
  TRowStoreRef Detail(int row, int ordinal, int dataColumns);

  // --- the change log ---------------------------------------------------------------
  void LogInsert(int row);
  void LogModify(int row, const QVariantList& before, const QVariantList& after);
  void LogDelete(int row);
  TUpdateStatus Status(int row) const;
  // The pending change of a row, or null when it has none of its own.
  const TRowChange* Change(int row) const;
  // A row whose detail rows changed while it was being inserted.
  void NoteDetailChange(int row);
  // Takes the server's current values as the row's original: the fields
  // this client did not change take them too, so that the change applies
  // on the next try. The row must have a change of its own.
  void RebaseOnServerRow(int row, const QVariantList& server);
  int ChangeCount() const;
  bool HasChanges() const { return ChangeCount() > 0; }
  // Undo every pending change, nested ones included.
  void CancelAll();
  // Undo the change of one row (its details too).
  void RevertRow(int row);
  // The error code of a failed apply of a row, kept while its change stays
  // pending (merging or undoing the change forgets it); 0 when none.
  void NoteError(int row, int code) { lastError_.insert(row, code); }
  int LastError(int row) const { return lastError_.value(row, 0); }
  // The change of a row reached the server: forget it.
  void MergeRow(int row);
  void MergeAll();
  // Rows with a change or with changed details, in the order they changed.
  std::vector<int> ChangedRows() const;
  // Drops discarded rows from the natural order.
  void CompactNatural();

private:
  void Discard(int row);
  // Who may change the log: this store alone, so that every change keeps
  // its sequence number and every logged row is a row of this store.
  QHash<int, TRowChange> log_;
  QSet<int> detailChanged_;
  QHash<int, int> lastError_;
  int dataColumns_;
  quint32 serial_;
  quint64 nextSeq_ = 1;
};

// Brings a value from a data packet into the stored form of the type
// (integers as int, numbers and dates as double, text as QString...); a value
// that cannot be converted is kept as it came. Unassigned becomes Null.
QVariant NormalizeStored(TFieldType type, const QVariant& v);

// Builds the store of nested rows as a packet carries them (a list of rows,
// each a list of values), recursively.
TRowStoreRef StoreFromPacketRows(const TFieldDefs& defs, const QVariant& rows);

// Loads packet rows into a store; nested columns become detail stores. Rows
// given by moving are taken over without a copy.
void LoadPacketRows(TRowStore& store, const TFieldDefs& defs, QList<QVariantList> rows);

// Orders two stored values: Null first, then by value; text by the
// collation of the current collation locale (TextCollation.h), ignoring case
// at secondary strength. Values of one type order as a dataset's index does.
int CompareStored(const QVariant& a, const QVariant& b, bool caseInsensitive);

}  // namespace vantor
