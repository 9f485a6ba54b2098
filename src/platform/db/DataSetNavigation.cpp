// The dataset commands the program calls: navigation, editing, bookmarks,
// Locate and Lookup. Each fires its events in the component library's order
// (see DataSet.h) and leaves the dataset as it was when an event refuses.
#include "platform/db/DataSet.h"

#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/FormatFloat.h"
#include "platform/os/Exceptions.h"

#include <QRegularExpression>

namespace vantor {

// --- navigation ------------------------------------------------------------------------

bool TDataSet::IsEmpty() const { return state_ != dsInsert && RowCount() == 0; }

// Counts only the rows the subclass has fetched so far; an inactive dataset answers 0 without
// asking the subclass.
int TDataSet::RecordCount() const { return Active() ? RowCount() : 0; }

// The record being inserted has no stored position yet, so it answers -1 rather than the row it
// will be posted at.
int TDataSet::RecNo() const {
  if (!Active() || state_ == dsInsert || cur_ < 0) return -1;
  return cur_ + 1;
}

// Shared tail of the jumps (SetRecNo, GotoBookmark, Locate); each caller fires BeforeScroll
// itself. Bof and Eof are both cleared even when the target is the first or last row.
void TDataSet::ScrollTo(int row) {
  cur_ = row;
  bof_ = eof_ = false;
  CalculateCurrent();
  DataEvent(deDataSetChange);
  AfterScroll(this);
}

void TDataSet::First() {
  CheckBrowseMode();
  BeforeScroll(this);
  // On an empty dataset cur_ becomes -1, and Bof and Eof are both true.
  cur_ = RowCount() > 0 ? 0 : -1;
  bof_ = true;
  eof_ = cur_ < 0;
  CalculateCurrent();
  DataEvent(deDataSetChange);
  AfterScroll(this);
}

void TDataSet::Last() {
  CheckBrowseMode();
  BeforeScroll(this);
  // With fetch on demand, every row is fetched first so that the row reached is truly the last.
  if (FetchOnDemandEnabled()) FetchMoreRows(true);
  cur_ = RowCount() - 1;
  eof_ = true;
  bof_ = cur_ < 0;
  CalculateCurrent();
  DataEvent(deDataSetChange);
  AfterScroll(this);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  BeforeScroll(this);
  // BeforeScroll has already fired, but a move that is refused at an edge or has distance 0
  // returns 0 without AfterScroll.
  if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
  bof_ = eof_ = false;
  int target = cur_ + distance;
  // Fetches batch after batch until the target row exists or no more rows arrive.
  if (distance > 0 && FetchOnDemandEnabled())
    while (target >= RowCount() && FetchMoreRows(false)) {
    }
  // Clamping example with 5 rows and cur_ 3: MoveBy(4) aims at 7, stops at 4 with Eof and returns
  // 1. MoveBy(-10) aims at -7, stops at 0 with Bof and returns -3.
  if (target >= RowCount()) {
    target = RowCount() - 1;
    eof_ = true;
  }
  if (target < 0) {
    target = RowCount() > 0 ? 0 : -1;
    bof_ = true;
  }
  // Only an empty dataset reaches here with -1, so it ends with both Bof and Eof set.
  if (target < 0) eof_ = true;
  const int moved = target - cur_;
  cur_ = target;
  CalculateCurrent();
  // The scroll event carries the distance actually moved, not the distance asked for.
  DataEvent(deDataSetScroll, moved);
  AfterScroll(this);
  return moved;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // A position outside the fetched rows, or the current row itself, returns silently with no
  // scroll events.
  if (recNo < 1 || recNo > RowCount() || recNo == cur_ + 1) return;
  BeforeScroll(this);
  ScrollTo(recNo - 1);
}

// --- editing ------------------------------------------------------------------------------

void TDataSet::BeginInsertAppend() {
  // A pending edit is posted or cancelled first. PrepareChange runs before BeforeInsert, and
  // CheckParentState runs after it, so a handler that refuses the insert leaves the master
  // untouched.
  CheckBrowseMode();
  CheckCanModify();
  PrepareChange();
  BeforeInsert(this);
  CheckParentState();
  BeforeScroll(this);
}

void TDataSet::EndInsertAppend() {
  // The new record starts as one Null per storage slot.
  buffer_.Values = QVariantList(slotCount_, Null());
  SetState(dsInsert);
  // If InitNewRecord or OnNewRecord throws, the dataset returns to browse with the buffer cleared
  // and rethrows; AfterInsert and AfterScroll never fire.
  try {
    InitNewRecord();
    OnNewRecord(this);
  } catch (...) {
    ClearBuffers();
    insertPos_ = -1;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    throw;
  }
  // Reset after the handlers, so defaults they stored are not changes; CheckBrowseMode then
  // cancels an untouched new record instead of posting it.
  modified_ = false;
  CalculateCurrent();
  DataEvent(deDataSetChange);
  AfterInsert(this);
  AfterScroll(this);
}

void TDataSet::Append() {
  BeginInsertAppend();
  insertPos_ = RowCount();
  EndInsertAppend();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // The new record goes before the current row, or at position 0 when there is none.
  insertPos_ = cur_ < 0 ? 0 : cur_;
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  // With no current row, Edit turns into Insert, with insert events.
  if (cur_ < 0 || RowCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  PrepareChange();
  BeforeEdit(this);
  CheckParentState();
  buffer_.Values = RowValues(cur_);
  while (buffer_.Values.size() < slotCount_) buffer_.Values.append(Null());
  SetState(dsEdit);
  CalculateCurrent();
  // Record change rather than dataset change, because the cursor does not move.
  DataEvent(deRecordChange);
  AfterEdit(this);
}

void TDataSet::UpdateRecord() {
  // dsSetKey is also accepted; deUpdateRecord asks data sources to push their controls' pending
  // text into the fields.
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  DataEvent(deUpdateRecord);
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : fields_) {
    // Only data fields that are not read-only are checked. The throw stops Post before
    // InternalPost, so the dataset stays in edit or insert state.
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
      f->FocusControl();
      throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
    }
  }
}

void TDataSet::Post() {
  UpdateRecord();
  // Reached in dsSetKey, or when an update handler changed the state; nothing is posted then.
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  BeforePost(this);
  CheckRequiredFields();
  const bool inserting = state_ == dsInsert;
  const int row = InternalPost(inserting ? insertPos_ : cur_, inserting, buffer_);
  ClearBuffers();
  insertPos_ = -1;
  // If the posted row is filtered out (-1), the old index is kept but clamped. Example: editing
  // row 2 of 3, the filter hides it and 2 rows remain, so cur_ = min(2, 1) = 1.
  cur_ = row >= 0 ? row : qMin(cur_, RowCount() - 1);
  bof_ = eof_ = cur_ < 0;
  SetState(dsBrowse);
  CalculateCurrent();
  DataEvent(deDataSetChange);
  AfterPost(this);
}

// Giving up a new record moves the cursor back to a stored row, so its
// handlers see a scroll (the program refreshes rights and colours in
// AfterScroll); giving up an edit stays on the same row.
void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  BeforeCancel(this);
  const bool scrolls = state_ == dsInsert;
  if (scrolls) BeforeScroll(this);
  InternalCancel();
  ClearBuffers();
  insertPos_ = -1;
  // Keeps cur_ inside the rows if the subclass's cancel left fewer of them.
  if (cur_ >= RowCount()) cur_ = RowCount() - 1;
  SetState(dsBrowse);
  CalculateCurrent();
  DataEvent(deDataSetChange);
  AfterCancel(this);
  if (scrolls) AfterScroll(this);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting a new record only gives it up, with the cancel event order.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  // Raised before any event fires.
  if (cur_ < 0 || RowCount() == 0)
    DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
  // Unlike the other commands, an edit in progress is neither posted nor cancelled: the stored row
  // is deleted and the buffer is dropped below.
  DataEvent(deCheckBrowseMode);
  CheckCanModify();
  PrepareChange();
  BeforeDelete(this);
  BeforeScroll(this);
  // Here CheckParentState follows BeforeScroll, whereas an insert calls it before BeforeScroll.
  CheckParentState();
  InternalDelete(cur_);
  ClearBuffers();
  // Deleting the last row makes the new last row current; deleting the only row leaves cur_ at -1.
  if (cur_ >= RowCount()) cur_ = RowCount() - 1;
  bof_ = eof_ = cur_ < 0;
  SetState(dsBrowse);
  CalculateCurrent();
  DataEvent(deDataSetChange);
  AfterDelete(this);
  AfterScroll(this);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (state_ == dsEdit || state_ == dsInsert) {
    UpdateRecord();
    // A modified record is posted and an untouched one is cancelled, so any command that runs this
    // first commits real changes.
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TDataSet::AppendRecord(const QVariantList& values) {
  Append();
  for (int i = 0; i < values.size() && i < fields_.size(); ++i) {
    TField* f = fields_.at(i);
    // Values map to fields_ by position, calculated and other non-data fields included, so their
    // entries are skipped, as are Unassigned values.
    if (VarIsEmpty(values.at(i)) || f->FieldKind() != fkData) continue;
    f->SetValue(values.at(i));
  }
  Post();
}

// --- bookmarks ---------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
  // Answers an empty bookmark while inserting or when there is no current row.
  if (!Active() || state_ == dsInsert || cur_ < 0 || cur_ >= RowCount()) return TBookmark();
  return RowBookmark(cur_);
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  CheckBrowseMode();
  // An invalid bookmark, or one whose row is no longer visible, raises the error before
  // BeforeScroll fires.
  const int row = b.IsValid() ? RowOfBookmark(b) : -1;
  if (row < 0) DatabaseError(QStringLiteral("Record not found"));
  BeforeScroll(this);
  ScrollTo(row);
}

bool TDataSet::BookmarkValid(const TBookmark& b) const {
  return Active() && b.IsValid() && RowOfBookmark(b) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // Invalid or invisible bookmarks both map to -1, so they sort first and compare equal to each
  // other.
  const int ra = a.IsValid() ? RowOfBookmark(a) : -1;
  const int rb = b.IsValid() ? RowOfBookmark(b) : -1;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// --- Locate and Lookup -------------------------------------------------------------------

QVariantList TDataSet::KeyValueList(const QVariant& keyValues, int count) const {
  if (count == 1) {
    // For one key field, a one-element array is unwrapped; any other value, even a longer array,
    // is the key itself.
    if (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1)
      return keyValues.toList();
    return {keyValues};
  }
  const QVariantList list = keyValues.toList();
  if (keyValues.typeId() != QMetaType::QVariantList || list.size() != count)
    DatabaseError(QStringLiteral("%1 key values are needed, one for each key field").arg(count));
  return list;
}

bool TDataSet::MatchesValue(const QVariant& stored, const QVariant& wanted, TLocateOptions options) {
  const bool storedBlank = VarIsBlank(stored), wantedBlank = VarIsBlank(wanted);
  // A blank value matches only another blank.
  if (storedBlank || wantedBlank) return storedBlank && wantedBlank;
  switch (stored.typeId()) {
    case QMetaType::QString: {
      // A double key is formatted before comparing with text; a partial key matches any prefix.
      const QString w = wanted.typeId() == QMetaType::Double ? FloatToStrGeneral(wanted.toDouble())
                                                             : wanted.toString();
      const Qt::CaseSensitivity cs =
          options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
      const QString s = stored.toString();
      return options.testFlag(loPartialKey) ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
    }
    case QMetaType::Bool:
      return stored.toBool() == wanted.toBool();
    case QMetaType::QByteArray:
      return stored.toByteArray() == wanted.toByteArray();
    default: {
      bool ok = false;
      // Every other stored type compares as a number, so a stored 5 matches the string "5", and a
      // key that does not convert never matches.
      const double w = wanted.toDouble(&ok);
      return ok && stored.toDouble() == w;
    }
  }
}

int TDataSet::FindRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options) {
  const int n = RowCount();
  for (int r = 0; r < n; ++r) {
    const QVariantList& row = RowValues(r);
    bool all = true;
    for (int i = 0; i < fields.size() && all; ++i) {
      const int s = fields.at(i)->Slot();
      // A field with no slot in this row never matches; only fetched rows are searched.
      all = s >= 0 && s < row.size() && MatchesValue(row.at(s), values.at(i), options);
    }
    if (all) return r;
  }
  return -1;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  const QList<TField*> fields = FieldList(keyFields);
  const QVariantList values = KeyValueList(keyValues, int(fields.size()));
  // BeforeScroll fires even when nothing matches, and then the cursor stays put with no
  // AfterScroll.
  BeforeScroll(this);
  const int row = FindRow(fields, values, options);
  if (row < 0) return false;
  ScrollTo(row);
  return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) {
  CheckBrowseMode();
  const QList<TField*> fields = FieldList(keyFields);
  const int row = FindRow(fields, KeyValueList(keyValues, int(fields.size())), {});
  if (row < 0) return Null();
  // The scope points field reads at the found row without moving the cursor or firing scroll
  // events.
  TReadScope scope(this, row);
  return FieldValues(resultFields);
}

// --- aggregates --------------------------------------------------------------------------------

QVariant TDataSet::AggregateValue(const TField* f) const {
  static const QRegularExpression re(QStringLiteral("^\\s*(SUM|AVG|MIN|MAX|COUNT)\\s*\\(\\s*([^)]*?)\\s*\\)\\s*$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(f->property("Expression").toString());
  if (!m.hasMatch() || !f->property("Active").toBool()) return Null();
  const QString fn = m.captured(1).toUpper();
  const TField* src = m.captured(2) == QLatin1String("*") ? nullptr : FindField(m.captured(2));
  // Without a source field only COUNT works; it then counts every row, since each row reads as 1.
  if (!src && fn != QLatin1String("COUNT")) return Null();
  double sum = 0, best = 0;
  int count = 0;
  for (int r = 0; r < RowCount(); ++r) {
    const QVariantList& row = RowValues(r);
    QVariant v = src && src->Slot() >= 0 && src->Slot() < row.size() ? row.at(src->Slot()) : QVariant(1);
    // Blank values are skipped by every function. For 2, Null and 4: SUM 6, AVG 3, COUNT 2, MIN 2,
    // MAX 4.
    if (VarIsBlank(v)) continue;
    const double d = v.toDouble();
    if (count == 0 || (fn == QLatin1String("MIN") ? d < best : d > best)) best = d;
    sum += d;
    ++count;
  }
  // COUNT answers 0 when no rows counted; the other functions answer Null.
  if (fn == QLatin1String("COUNT")) return double(count);
  if (count == 0) return Null();
  if (fn == QLatin1String("SUM")) return sum;
  if (fn == QLatin1String("AVG")) return sum / count;
  return best;
}

}  // namespace vantor
