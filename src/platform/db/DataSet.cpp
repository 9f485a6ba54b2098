// The dataset state machine: opening and closing, fields, the edit buffer,
// calculated fields and notifications. Navigation and editing commands live
// in DataSetNavigation.cpp.
#include "platform/db/DataSet.h"

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/IndexDefs.h"
#include "platform/os/Exceptions.h"

namespace vantor {

TDataSet::TDataSet(QObject* owner) : QObject(owner) { RegisterEvents(); }

TDataSet::~TDataSet() {
  // Set first, so that UnregisterField raises no deFieldListChange while fields are being deleted.
  // Data sources are cut off so that none of them reaches this dataset afterwards.
  destroying_ = true;
  for (TDataSource* s : dataSources_) s->dataSet_ = nullptr;
  // fields_ is emptied before deleting, and the loop runs over a copy. Each field's link to the
  // dataset is cleared before it is deleted.
  const QList<TField*> fields = fields_;
  fields_.clear();
  for (TField* f : fields) {
    f->dataSet_ = nullptr;
    delete f;
  }
}

void TDataSet::RegisterEvents() {
  for (TEventBase* e : std::initializer_list<TEventBase*>{
           &BeforeOpen, &AfterOpen, &BeforeClose, &AfterClose, &BeforeInsert, &AfterInsert,
           &BeforeEdit, &AfterEdit, &BeforePost, &AfterPost, &BeforeCancel, &AfterCancel,
           &BeforeDelete, &AfterDelete, &BeforeScroll, &AfterScroll, &OnNewRecord,
           &OnCalcFields, &OnFilterRecord})
    events_.Add(e);
}

void TDataSet::DatabaseError(const QString& message) const {
  const QString name = objectName();
  // The dataset's object name, when set, prefixes the message, as in "Orders: Field 'X' not
  // found".
  throw EDatabaseError(name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

// --- fields -----------------------------------------------------------------------------

TField* TDataSet::FindField(const QString& name) const {
  // The first field whose name matches case-insensitively wins; no match gives nullptr.
  for (TField* f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
  return f;
}

TField* TDataSet::CreateField(TFieldType type, const QString& name, int size, TFieldKind kind) {
  TField* f = CreateFieldOfType(type, this);
  // If the name is refused, the new field is deleted before the exception propagates, so it does
  // not leak. A size of 0 or less keeps the field's default size.
  try {
    f->SetFieldName(name);
  } catch (...) {
    delete f;
    throw;
  }
  if (size > 0) f->SetSize(size);
  f->SetFieldKind(kind);
  return f;
}

QList<TField*> TDataSet::FieldList(const QString& names) const {
  QList<TField*> out;
  // Any unknown name raises through FieldByName, so a partial list is never returned.
  for (const QString& n : SplitFieldNames(names)) out << FieldByName(n);
  return out;
}

QVariant TDataSet::FieldValues(const QString& names) const {
  const QList<TField*> list = FieldList(names);
  // A single name yields the bare value; several names yield a list in the order given.
  if (list.size() == 1) return list.first()->Value();
  QVariantList values;
  for (TField* f : list) values << f->Value();
  return values;
}

void TDataSet::RegisterField(TField* f) {
  // A field registered twice is listed once.
  if (!fields_.contains(f)) fields_ << f;
  if (Active()) DataEvent(deFieldListChange);
}

void TDataSet::UnregisterField(TField* f) {
  fields_.removeAll(f);
  dynamic_.removeAll(f);
  if (Active() && !destroying_) DataEvent(deFieldListChange);
}

void TDataSet::MoveField(TField* f, int newIndex) {
  const int from = fields_.indexOf(f);
  if (from < 0) return;
  // The target is clamped into range. With 5 fields, newIndex 9 moves the field to 4 and -2 moves
  // it to 0.
  const int to = qBound(0, newIndex, int(fields_.size()) - 1);
  if (from == to) return;
  fields_.move(from, to);
  if (Active()) DataEvent(deLayoutChange);
}

namespace {

// Groups types whose values are stored alike. A persistent field must fall in the same group as
// its definition; for example, ftMemo may bind to ftString data, but ftDate may not.
int TypeFamily(TFieldType t) {
  if (IsNumericType(t)) return 1;
  switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: case ftMemo: case ftFmtMemo:
      return 2;
    case ftDate: case ftTime: case ftDateTime: return 3;
    case ftBoolean: return 4;
    case ftDataSet: return 5;
    default: return 6;
  }
}

}  // namespace

void TDataSet::BindFields() {
  bool persistentData = false;
  for (TField* f : fields_) persistentData |= f->FieldKind() == fkData;
  // Fields are created from the definitions only when no persistent data field exists. If even one
  // data field was declared, only declared fields are bound.
  if (!persistentData) {
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
      const TFieldDef& d = fieldDefs_.Items(i);
      TField* f = CreateFieldOfType(d.DataType, this);
      f->SetFieldName(d.Name);
      // A text of unknown size takes any length: an assigned text is cut to
      // Size, and a made-up size would cut it unseen.
      if (d.Size > 0 || d.DataType == ftBCD || TypeFamily(d.DataType) == 2) f->SetSize(d.Size);
      if (d.DataType == ftBCD) f->setProperty("Precision", d.Precision);
      f->SetRequired(d.Required);
      f->SetReadOnly(d.ReadOnly);
      dynamic_ << f;
    }
  }
  // Data fields take their definition's FieldNo as slot, and calculated fields take slots after
  // the data columns. With 4 definitions and 2 calculated fields, those get slots 4 and 5, and
  // slotCount_ is 6. Any other kind gets -1 and so reads as Null.
  int calcSlot = fieldDefs_.Count();
  hasCalc_ = false;
  for (TField* f : fields_) {
    if (f->FieldKind() == fkData) {
      const TFieldDef* d = fieldDefs_.Find(f->FieldName());
      if (!d) DatabaseError(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
      if (TypeFamily(d->DataType) != TypeFamily(f->DataType()))
        DatabaseError(QStringLiteral("Type mismatch for field '%1': the data holds type %2, the field type %3")
                          .arg(f->DisplayName()).arg(int(d->DataType)).arg(int(f->DataType())));
      f->SetSlot(d->FieldNo);
    } else if (f->FieldKind() == fkCalculated || f->FieldKind() == fkInternalCalc) {
      f->SetSlot(calcSlot++);
      hasCalc_ = true;
    } else {
      f->SetSlot(-1);
    }
  }
  slotCount_ = calcSlot;
}

void TDataSet::DestroyDynamicFields() {
  const QList<TField*> dyn = dynamic_;
  dynamic_.clear();
  qDeleteAll(dyn);
  for (TField* f : fields_) f->SetSlot(-1);
}

// --- open and close -------------------------------------------------------------------

void TDataSet::SetActive(bool v) {
  if (v == Active()) return;
  if (v) {
    BeforeOpen(this);
    // The cursor opens in dsOpening state. The first row is then made current, its calculated
    // fields are computed, and only then is browse state entered and AfterOpen and AfterScroll
    // fired.
    OpenCursor();
    cur_ = RowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = cur_ < 0;
    CalculateCurrent();
    SetState(dsBrowse);
    AfterOpen(this);
    AfterScroll(this);
  } else {
    // While destroying, no close events fire; handlers could otherwise reach a dataset that is
    // half destroyed.
    if (!destroying_) BeforeClose(this);
    SetState(dsInactive);
    CloseCursor();
    if (!destroying_) AfterClose(this);
  }
}

void TDataSet::CloseForDestroy() {
  destroying_ = true;
  if (Active()) SetActive(false);
}

void TDataSet::OpenCursor() {
  // During InternalOpen, ActiveValues returns nullptr, and details are neither resynced nor
  // repositioned.
  state_ = dsOpening;
  try {
    InternalOpen();
  } catch (...) {
    state_ = dsInactive;
    // A failure while cleaning up is swallowed, so the exception from opening is the one rethrown.
    try {
      CloseCursor();
    } catch (...) {
    }
    throw;
  }
}

void TDataSet::CloseCursor() {
  InternalClose();
  ClearBuffers();
  DestroyDynamicFields();
  cur_ = -1;
  insertPos_ = -1;
  bof_ = eof_ = true;
  modified_ = false;
}

void TDataSet::ClearBuffers() { buffer_.Values.clear(); }

void TDataSet::SetState(TDataSetState s) {
  if (state_ == s) return;
  state_ = s;
  // Every state change clears the modified flag, so a new edit starts unmodified.
  modified_ = false;
  DataEvent(deUpdateState);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::SetFiltered(bool v) {
  if (filtered_ == v) return;
  if (Active()) CheckBrowseMode();
  filtered_ = v;
  if (Active()) FilterChanged();
}

bool TDataSet::AcceptRow(const QVariantList& values) {
  // During the handler, state is dsFilter and readValues_ points at the candidate row. Field reads
  // then see that row, not the current one. Both are restored on every exit, including an
  // exception.
  if (!filtered_ || !OnFilterRecord.Assigned()) return true;
  const TDataSetState savedState = state_;
  const QVariantList* savedRead = readValues_;
  state_ = dsFilter;
  readValues_ = &values;
  bool accept = true;
  try {
    OnFilterRecord(this, accept);
  } catch (...) {
    state_ = savedState;
    readValues_ = savedRead;
    throw;
  }
  state_ = savedState;
  readValues_ = savedRead;
  return accept;
}

// --- field values --------------------------------------------------------------------

const QVariantList* TDataSet::ActiveValues() const {
  // Precedence runs as follows: values being calculated, then a read scope, then the edit buffer,
  // then the current row.
  if (calcValues_) return calcValues_;
  if (readValues_) return readValues_;
  if (state_ == dsEdit || state_ == dsInsert) return &buffer_.Values;
  if (state_ == dsInactive || state_ == dsOpening) return nullptr;
  if (cur_ >= 0 && cur_ < RowCount()) return &RowValues(cur_);
  return nullptr;
}

QVariant TDataSet::FieldValue(const TField* f) const {
  // While a field is validating, the value under test is what it reads.
  if (f->validating_) return *f->validating_;
  if (f->FieldKind() == fkAggregate) return Active() ? AggregateValue(f) : Null();
  const QVariantList* vals = ActiveValues();
  const int s = f->Slot();
  if (!vals || s < 0 || s >= vals->size()) return Null();
  const QVariant& v = vals->at(s);
  return v.isValid() ? v : Null();
}

QVariant TDataSet::FieldOldValue(const TField* f) const {
  // Reads the stored current row and ignores the edit buffer, so during an edit it gives the value
  // before editing.
  const int s = f->Slot();
  if (cur_ < 0 || cur_ >= RowCount() || s < 0) return Null();
  const QVariantList& vals = RowValues(cur_);
  return s < vals.size() && vals.at(s).isValid() ? vals.at(s) : Null();
}

void TDataSet::CheckFieldWritable(const TField* f) const {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  if (f->ReadOnly() || f->FieldKind() == fkCalculated || f->FieldKind() == fkAggregate)
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->DisplayName()));
}

void TDataSet::StoreFieldValue(TField* f, const QVariant& stored) {
  // Inside OnCalcFields, values go into the row being calculated; otherwise they go into the edit
  // buffer. A field without a slot is ignored, and the buffer is padded with Null up to the slot.
  QVariantList* target = calcValues_;
  if (!target && (state_ == dsEdit || state_ == dsInsert)) target = &buffer_.Values;
  if (!target) DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  const int s = f->Slot();
  if (s < 0) return;
  while (target->size() <= s) target->append(Null());
  (*target)[s] = stored;
}

void TDataSet::FieldValueChanged(TField* f) {
  // Only data and internal calculated fields mark the record modified.
  if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) modified_ = true;
  if (autoCalcFields_ && f->FieldKind() == fkData) CalculateFields(&buffer_.Values);
  f->OnChange(f);
  DataEvent(deFieldChange, qintptr(f));
}

// --- calculated fields -----------------------------------------------------------------

bool TDataSet::HasCalcFields() const { return hasCalc_; }

void TDataSet::CalculateFields(QVariantList* values) {
  // A call made while OnCalcFields runs does nothing, which prevents recursion. The list is padded
  // to slotCount_ and calculated slots are reset to Null, while fkInternalCalc values are kept.
  if (!hasCalc_ || !values || calcValues_) return;
  while (values->size() < slotCount_) values->append(Null());
  for (TField* f : fields_)
    if (f->FieldKind() == fkCalculated && f->Slot() >= 0) (*values)[f->Slot()] = Null();
  if (!OnCalcFields.Assigned()) return;
  const TDataSetState saved = state_;
  state_ = dsCalcFields;
  calcValues_ = values;
  try {
    OnCalcFields(this);
  } catch (...) {
    state_ = saved;
    calcValues_ = nullptr;
    throw;
  }
  state_ = saved;
  calcValues_ = nullptr;
}

void TDataSet::CalculateCurrent() {
  if (!hasCalc_) return;
  if (state_ == dsEdit || state_ == dsInsert)
    CalculateFields(&buffer_.Values);
  else if (cur_ >= 0 && cur_ < RowCount())
    CalculateFields(&MutableRowValues(cur_));
}

TDataSet::TReadScope::TReadScope(TDataSet* ds, int row) : ds_(ds), saved_(ds->readValues_) {
  static const QVariantList none;
  // The row being inserted, or the current row while it is edited, is read from the edit buffer.
  // Another valid row gets its calculated fields computed first. An invalid row reads an empty
  // list, so every field reads as Null.
  if ((row == kInsertedRow && ds->state_ == dsInsert) || (row == ds->cur_ && ds->state_ == dsEdit)) {
    ds->readValues_ = &ds->buffer_.Values;
  } else if (row >= 0 && row < ds->RowCount()) {
    if (ds->hasCalc_ && !ds->calcValues_) ds->CalculateFields(&ds->MutableRowValues(row));
    ds->readValues_ = &ds->RowValues(row);
  } else {
    ds->readValues_ = &none;
  }
}

// Restoring the saved pointer lets scopes nest.
TDataSet::TReadScope::~TReadScope() { ds_->readValues_ = saved_; }

// --- notifications -------------------------------------------------------------------------

void TDataSet::AddDataSource(TDataSource* ds) {
  if (!dataSources_.contains(ds)) dataSources_ << ds;
}

void TDataSet::RemoveDataSource(TDataSource* ds) { dataSources_.removeAll(ds); }

void TDataSet::DataEvent(TDataEvent event, qintptr info) {
  DataEventHook(event);
  if (disableCount_ == 0) {
    NotifyDataSources(event, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    enableEvent_ = deLayoutChange;
  }
}

void TDataSet::NotifyDataSources(TDataEvent event, qintptr info) {
  // Iterates a copy, and skips sources that an earlier handler removed.
  const QList<TDataSource*> sources = dataSources_;
  for (TDataSource* s : sources)
    if (dataSources_.contains(s)) s->DataEvent(event, info);
}

void TDataSet::DisableControls() {
  // Calls nest; the state and the pending event are recorded only at the outermost call.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  // Only the last matching call notifies. It sends deUpdateState if the state changed, then the
  // pending event, unless the dataset was or is inactive.
  if (--disableCount_ > 0) return;
  if (disableState_ != state_) DataEvent(deUpdateState);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_);
}

void TDataSet::Resync() {
  if (!Active()) return;
  CalculateCurrent();
  DataEvent(deDataSetChange);
}

void TDataSet::RepositionAfterChange(const TBookmark& keep, bool notify) {
  // The bookmarked row is used if it still exists. Otherwise the old position is clamped: at row 7
  // with 5 rows left, the cursor lands on row 4.
  int row = keep.IsValid() ? RowOfBookmark(keep) : -1;
  if (row < 0 && RowCount() > 0) row = qBound(0, cur_, RowCount() - 1);
  if (RowCount() == 0) row = -1;
  cur_ = row;
  if (cur_ < 0) {
    bof_ = eof_ = true;
  } else {
    // bof_ and eof_ stay set only if they were set and the cursor is still on the first or last
    // row.
    bof_ = bof_ && cur_ == 0;
    eof_ = eof_ && cur_ == RowCount() - 1;
  }
  if (state_ == dsBrowse) CalculateCurrent();
  if (notify) DataEvent(deDataSetChange);
}

void TDataSet::SetCurrentRow(int row) { cur_ = row; }

void TDataSet::ResetToFirst(bool notify) {
  // An empty dataset has no current row and is at both ends.
  cur_ = RowCount() > 0 ? 0 : -1;
  bof_ = true;
  eof_ = cur_ < 0;
  if (state_ == dsBrowse) CalculateCurrent();
  if (notify) DataEvent(deDataSetChange);
}

}  // namespace vantor
