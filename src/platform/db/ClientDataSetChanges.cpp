// TClientDataSet: the change log seen from the program (ChangeCount,
// UpdateStatus, CancelUpdates), ApplyUpdates with reconciliation, and nested
// detail datasets that follow their master's current row.
#include "platform/db/ClientDataSet.h"

#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"

#include <QSet>

namespace vantor {

// --- the change log ---------------------------------------------------------------------

int TClientDataSet::ChangeCount() const { return Active() && store_ ? store_->ChangeCount() : 0; }

// The status comes from the store's change log for the current store row. The exception is a
// record being inserted: it has no store row until it is posted, so it reports usInserted. A
// closed dataset, a dataset without a store, or one with no current row reports usUnmodified.
TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (State() == dsInsert) return usInserted;
  const int r = Active() && store_ ? CurrentStoreRow() : -1;
  return r < 0 ? usUnmodified : store_->Status(r);
}

QVariant TClientDataSet::FieldOldValue(const TField* f) const {
  // No old value exists for a record in insert state, for a closed dataset, or for one with no
  // current store row; each of these reads as Null.
  const int r = Active() && store_ && State() != dsInsert ? CurrentStoreRow() : -1;
  const int s = f->Slot();
  if (r < 0 || s < 0) return Null();
  // A row with a pending change keeps its values as fetched in the change's Original list. A row
  // without a pending change has only its stored values, and these are its old values.
  const TRowChange* change = store_->Change(r);
  // A logged insert was never fetched, so it has no old value either.
  if (change && change->Kind == ukInsert) return Null();
  const QVariantList& values = change ? change->Original : store_->Rows[size_t(r)].Values;
  // A slot past the end of the list, or an unassigned entry, reads as Null rather than as an
  // invalid variant.
  return s < values.size() && values.at(s).isValid() ? values.at(s) : Null();
}

void TClientDataSet::AfterStoreChange() {
  // The bookmark is taken before the view is rebuilt, so the cursor can return to the same row if
  // that row survives. If it does not, RepositionAfterChange clamps the old position into the new
  // row range.
  const TBookmark keep = ActiveRow() >= 0 ? RowBookmark(ActiveRow()) : TBookmark();
  RebuildView();
  RepositionAfterChange(keep);
  // Forced, so every open detail re-adopts the detail store of the master's current row, even when
  // that store object is the one it already holds.
  SyncDetails(true);
}

void TClientDataSet::CancelUpdates() {
  if (!Active() || !store_) return;
  // The record being edited or inserted is cancelled first. Its buffer is then not left pending
  // over rows whose changes are discarded.
  Cancel();
  store_->CancelAll();
  AfterStoreChange();
}

void TClientDataSet::RevertRecord() {
  if (!Active() || !store_) return;
  // Only the current record is affected. If there is no current store row after the cancel,
  // nothing is reverted.
  if (State() == dsInsert || State() == dsEdit) Cancel();
  const int r = CurrentStoreRow();
  if (r < 0) return;
  store_->RevertRow(r);
  AfterStoreChange();
}

void TClientDataSet::MergeChangeLog() {
  if (!Active() || !store_) return;
  // Pending changes must be posted, or the dataset must be in browse mode, before the log is
  // merged into the stored data.
  CheckBrowseMode();
  store_->MergeAll();
  AfterStoreChange();
}

// --- apply --------------------------------------------------------------------------------

namespace {

QVariantList DataPart(const QVariantList& values, int columns) {
  // Yields exactly `columns` entries. It trims anything stored beyond the data columns and pads
  // short lists with Null. For example, with 3 columns, a list of 5 keeps its first 3 entries, and
  // a list of 2 gains one Null.
  QVariantList out = values.mid(0, columns);
  while (out.size() < columns) out.append(Null());
  return out;
}

// Builds one value per field definition from a server row. values.value(c) yields an invalid
// variant for a missing entry. Nested dataset columns are always Null, since the server's current
// values are never adopted into detail rows this way.
QVariantList NormalizeRow(const TFieldDefs& defs, const QVariantList& values) {
  QVariantList out;
  for (int c = 0; c < defs.Count(); ++c)
    out << (defs.Items(c).DataType == ftDataSet ? Null() : NormalizeStored(defs.Items(c).DataType, values.value(c)));
  return out;
}

}  // namespace

// Emits one delta row for each changed store row that has something to send. When rowsOut is
// given, it records the store row of each delta row in the same order. Delta index i therefore
// maps to store row (*rowsOut)[i], which Reconcile uses to map a reconcile error's RowIndex back
// to a row. Detail stores are built by recursion without such a map.
TDelta TClientDataSet::BuildDelta(const TRowStore& store, const TFieldDefs& defs, std::vector<int>* rowsOut) const {
  TDelta delta;
  delta.Fields = defs.ToPacket();
  const int cols = defs.Count();
  // Pairs each dataset column with its position among dataset columns only. For fields [Id,
  // Lines(ftDataSet), Name, Notes(ftDataSet)] the pairs are (1,0) and (3,1). The second number
  // indexes rec.Details.
  QList<QPair<int, int>> nested;  // (column, ordinal)
  for (int c = 0; c < cols; ++c)
    if (defs.Items(c).DataType == ftDataSet) nested << qMakePair(c, int(nested.size()));
  for (int r : store.ChangedRows()) {
    const TRowRecord& rec = store.Rows[size_t(r)];
    TDeltaRow row;
    const TRowChange* it = store.Change(r);
    if (it) {
      row.Kind = it->Kind;
      if (row.Kind != ukInsert) row.OldValues = DataPart(it->Original, cols);
      if (row.Kind == ukInsert) row.NewValues = DataPart(it->Current, cols);
      if (row.Kind == ukModify) {
        const QVariantList cur = DataPart(it->Current, cols);
        // For a modify, an unchanged field is sent as an unassigned variant, so only the fields
        // that differ from the fetched values travel as new values.
        for (int c = 0; c < cols; ++c) row.NewValues << (VarSame(cur.at(c), row.OldValues.at(c)) ? QVariant() : cur.at(c));
      }
    } else {
      // The row itself is unchanged, but its details may have changes. It goes as a modify whose
      // old values identify the row and whose new values are all unassigned.
      row.Kind = ukModify;
      row.OldValues = DataPart(rec.Values, cols);
      row.NewValues = QVariantList(cols);
    }
    // Dataset columns are blanked in both lists. Nested changes travel only in Details, keyed by
    // column, and only for detail stores that have pending changes.
    for (const auto& [column, ordinal] : nested) {
      if (row.OldValues.size() > column) row.OldValues[column] = QVariant();
      if (row.NewValues.size() > column) row.NewValues[column] = QVariant();
      if (size_t(ordinal) >= rec.Details.size() || !rec.Details[size_t(ordinal)]) continue;
      const TRowStore& child = *rec.Details[size_t(ordinal)];
      if (child.ChangeCount() == 0) continue;
      row.Details << qMakePair(column, BuildDelta(child, defs.Items(column).ChildDefs(), nullptr).Rows);
    }
    // A row listed as changed that has neither a change of its own nor any detail change to send
    // is left out, and it gets no entry in rowsOut.
    if (!it && row.Details.isEmpty()) continue;
    delta.Rows << row;
    if (rowsOut) rowsOut->push_back(r);
  }
  return delta;
}

int TClientDataSet::ApplyUpdates(int maxErrors) {
  // A nested dataset's changes are part of its master's rows, so the master builds and sends the
  // whole batch, nested rows included.
  if (IsNested()) {
    if (!master_) DatabaseError(QStringLiteral("The master dataset is missing"));
    return master_->ApplyUpdates(maxErrors);
  }
  CheckBrowseMode();
  // Edits typed into open details are posted first, so they are part of the batch.
  for (const QPointer<TClientDataSet>& d : details_)
    if (d && d->Active()) d->CheckBrowseMode();
  // With nothing pending, the server is not called and 0 is returned.
  if (ChangeCount() == 0) return 0;
  const QVariant srv = CheckedAppServer();
  std::vector<int> rows;
  const TDelta delta = BuildDelta(*store_, FieldDefs(), &rows);
  // The fourth argument is passed by reference. After the call, args[3] holds the error count the
  // server reports.
  QVariantList args{providerName_, DeltaToVariant(delta), maxErrors, 0};
  const QVariant answer = VarToDispatch(srv)->Invoke(QStringLiteral("AS_ApplyUpdates"), args, ByRefArg(3));
  const QList<TReconcileError> errors = ReconcileErrorsFromVariant(answer);
  // The larger of the reported count and the number of returned errors is used, so a count below
  // the list's length does not hide errors.
  const int errorCount = qMax(args.value(3).toInt(), int(errors.size()));
  // A negative maxErrors sets no limit. With maxErrors 0 and one error, the batch counts as
  // refused, and no row is merged as applied.
  const bool refused = maxErrors >= 0 && errorCount > maxErrors;
  Reconcile(errors, rows, refused);
  return errorCount;
}

void TClientDataSet::Reconcile(const QList<TReconcileError>& errors, const std::vector<int>& rows, bool refused) {
  // Only errors whose RowIndex lies inside the map name a store row; any other error is ignored
  // here and in the loop below.
  QSet<int> errorRows;
  for (const TReconcileError& e : errors)
    if (e.RowIndex >= 0 && size_t(e.RowIndex) < rows.size()) errorRows.insert(rows[size_t(e.RowIndex)]);
  // What the server kept is merged first, so that a failing handler below
  // cannot leave applied rows pending (they would be sent twice).
  if (!refused)
    for (int r : rows)
      if (!errorRows.contains(r)) store_->MergeRow(r);
  try {
    for (const TReconcileError& e : errors) {
      if (e.RowIndex < 0 || size_t(e.RowIndex) >= rows.size()) continue;
      const int r = rows[size_t(e.RowIndex)];
      TReconcileError error = e;
      // Read before NoteError overwrites it, so the handler sees the code of the previous failed
      // attempt.
      error.PreviousError = store_->LastError(r);
      // Noted before the handler runs: an action that undoes the change
      // forgets it again, one that keeps the change keeps the code too.
      store_->NoteError(r, e.ErrorCode);
      // raSkip, and raCorrect as well, which has no branch below, leave the row's change pending
      // for the next ApplyUpdates.
      TReconcileAction action = raSkip;
      OnReconcileError(this, error, e.Kind, action);
      // Errors after an abort reach no handler, and their rows stay pending.
      if (action == raAbort) break;
      if (action == raCancel) {
        store_->RevertRow(r);
      } else if (action == raRefresh) {
        // The local change is dropped first. Then, unless reverting discarded the row, as it does
        // for an insert, the server's current values replace the stored ones, provided the server
        // sent a value for each field.
        store_->RevertRow(r);
        if (!store_->Rows[size_t(r)].Discarded && e.CurValues.size() >= FieldDefs().Count())
          store_->Rows[size_t(r)].Values = NormalizeRow(FieldDefs(), e.CurValues);
      } else if (action == raMerge && store_->Change(r) && store_->Change(r)->Kind != ukInsert &&
                 e.CurValues.size() >= FieldDefs().Count()) {
        // Merge only applies to a pending modify or delete with a full server row. The server row
        // becomes the new base of the change. Any other case is left pending like a skip.
        store_->RebaseOnServerRow(r, NormalizeRow(FieldDefs(), e.CurValues));
      }
    }
  } catch (...) {
    // Even when a handler throws, the store is compacted and the view rebuilt before rethrowing,
    // so the dataset shows the rows already merged or reverted.
    store_->CompactNatural();
    AfterStoreChange();
    throw;
  }
  store_->CompactNatural();
  AfterStoreChange();
}

// --- nested datasets -------------------------------------------------------------------------

void TClientDataSet::SetDataSetField(TDataSetField* field) {
  // The link can only change while this dataset is closed, and only to a field of a client
  // dataset. The old field and the old master's detail list are unlinked before the new ones are
  // linked. A null field detaches the dataset from any master.
  if (dataSetField_ == field) return;
  if (Active()) DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
  TClientDataSet* master = nullptr;
  if (field) {
    master = qobject_cast<TClientDataSet*>(field->DataSet());
    if (!master)
      DatabaseError(QStringLiteral("Field '%1' belongs to no client dataset").arg(field->DisplayName()));
  }
  if (dataSetField_) dataSetField_->SetNestedDataSet(nullptr);
  if (master_) master_->details_.removeAll(this);
  dataSetField_ = field;
  master_ = master;
  if (field) {
    field->SetNestedDataSet(this);
    master->details_ << this;
  }
}

// Counts only dataset fields and matches names case-insensitively. In the example above, Notes is
// ordinal 1. An unknown name gives -1, which CurrentDetailStore treats as no store.
int TClientDataSet::NestedOrdinal(const TDataSetField* field) const {
  int ordinal = 0;
  for (int c = 0; c < FieldDefs().Count(); ++c) {
    const TFieldDef& d = FieldDefs().Items(c);
    if (d.DataType != ftDataSet) continue;
    if (d.Name.compare(field->FieldName(), Qt::CaseInsensitive) == 0) return ordinal;
    ++ordinal;
  }
  return -1;
}

TRowStoreRef TClientDataSet::CurrentDetailStore(int ordinal, int dataColumns) {
  if (!store_ || ordinal < 0) return nullptr;
  // A record being inserted has no store row yet, so its detail rows are kept in pendingDetails_,
  // one store per ordinal, created on first use.
  if (State() == dsInsert) {
    if (int(pendingDetails_.size()) <= ordinal) pendingDetails_.resize(size_t(ordinal) + 1);
    TRowStoreRef& s = pendingDetails_[size_t(ordinal)];
    if (!s) s = std::make_shared<TRowStore>(dataColumns);
    return s;
  }
  const int r = CurrentStoreRow();
  // Returns nullptr when the master has no current store row.
  return r < 0 ? nullptr : store_->Detail(r, ordinal, dataColumns);
}

void TClientDataSet::OpenNested() {
  if (!master_ || !master_->Active())
    DatabaseError(QStringLiteral("Cannot open a nested dataset while its master is closed"));
  const TFieldDef* def = master_->FieldDefs().Find(dataSetField_->FieldName());
  if (!def) DatabaseError(QStringLiteral("Field '%1' not found").arg(dataSetField_->FieldName()));
  // The nested dataset's fields are the child definitions of the master's dataset field. Every row
  // is already in the master's store, so nothing remains to fetch.
  FieldDefs() = def->ChildDefs();
  BindFields();
  allFetched_ = true;
  // The store is cleared so that the forced attach below adopts the master's detail store rather
  // than treating it as already adopted.
  store_.reset();
  AttachToMaster(true);
}

void TClientDataSet::AttachToMaster(bool force) {
  if (!master_) return;
  TRowStoreRef s = master_->CurrentDetailStore(master_->NestedOrdinal(dataSetField_), FieldDefs().Count());
  // No detail store is available, for example when the master has no current row. The detail then
  // shows an empty store of its own.
  const bool placeholder = !s;
  // While the master is inserting, masterRow_ is -1, so NoteChange marks no master row.
  const int masterRow = master_->State() == dsInsert ? -1 : master_->CurrentStoreRow();
  // A new master row keeps the detail rows it was given while inserted.
  if (!force && s && s == store_) {
    // Unforced, with the same store, nothing is reloaded and the cursor stays where it is.
    masterRow_ = masterRow;
    return;
  }
  // Already showing an empty placeholder while no store is available: nothing to do.
  if (!force && placeholder && store_ && store_->Rows.empty()) return;
  // An unposted detail edit is posted into the store being left, before the new one is adopted.
  if (State() == dsEdit || State() == dsInsert) CheckBrowseMode();
  masterRow_ = masterRow;
  AdoptRows(placeholder ? std::make_shared<TRowStore>(FieldDefs().Count()) : s);
  // While opening, SetActive positions the cursor itself after OpenCursor returns.
  if (State() != dsOpening) ResetToFirst();
}

void TClientDataSet::SyncDetails(bool force) {
  if (!store_) return;
  // Iterates a copy, and QPointer skips details that were destroyed meanwhile.
  const QList<QPointer<TClientDataSet>> details = details_;
  for (const QPointer<TClientDataSet>& d : details)
    if (d && d->Active() && d->State() != dsOpening) d->AttachToMaster(force);
}

void TClientDataSet::DataEventHook(TDataEvent event) {
  // DataEvent calls this hook before notifying data sources, and it does so even while controls
  // are disabled.
  if (details_.isEmpty() || !Active()) return;
  if (event == deCheckBrowseMode) {
    // Before the master moves or posts, what is typed into a detail is posted
    // into the detail rows of the master row it belongs to.
    const QList<QPointer<TClientDataSet>> details = details_;
    for (const QPointer<TClientDataSet>& d : details)
      if (d && (d->State() == dsEdit || d->State() == dsInsert)) d->CheckBrowseMode();
  } else if (event == deDataSetChange || event == deDataSetScroll || event == deUpdateState) {
    // Unforced, so a detail whose store is unchanged keeps its position.
    SyncDetails(false);
  }
}

void TClientDataSet::CheckMasterRecord() {
  if (!master_ || !master_->Active())
    DatabaseError(QStringLiteral("Cannot change a nested dataset while its master is closed"));
  // A master in insert state has no store row yet, but it still accepts detail rows through
  // pendingDetails_.
  if (master_->State() != dsInsert && master_->CurrentStoreRow() < 0)
    DatabaseError(QStringLiteral("Cannot change a nested dataset: its master has no current record"));
  AttachToMaster(false);
}

void TClientDataSet::PrepareChange() {
  if (IsNested()) CheckMasterRecord();
}

// A line changed is a change of the master record: the master enters edit
// state here, and its BeforePost and AfterPost run when it is posted.
void TClientDataSet::CheckParentState() {
  // Only a browsing master is put into edit state. A master that is already editing or inserting
  // is left as it is.
  if (master_ && master_->State() == dsBrowse) master_->Edit();
}

// The link fields of a new line hold the master's values from the start, so
// that a required link field, which no form shows, does not refuse the line.
void TClientDataSet::InitNewRecord() {
  if (!master_ || !dataSetField_) return;
  const TFieldDef* def = master_->FieldDefs().Find(dataSetField_->FieldName());
  if (!def) return;
  // Walks pairs only as far as the shorter name list reaches. A missing field, a detail field that
  // is not a data field, or a Null master value leaves that link field untouched.
  for (int i = 0; i < def->DetailFields.size() && i < def->MasterFields.size(); ++i) {
    TField* to = FindField(def->DetailFields.at(i));
    const TField* from = master_->FindField(def->MasterFields.at(i));
    if (!to || !from || to->FieldKind() != fkData || from->IsNull()) continue;
    // The master's value is converted leniently to the detail field's type before it is stored.
    StoreFieldValue(to, to->CoerceLenient(from->Value()));
  }
}

void TClientDataSet::NoteChange() {
  if (!master_) return;
  // Unposted, the master record now differs from its stored row.
  if (master_->State() == dsEdit || master_->State() == dsInsert) master_->SetModified(true);
  // The rows of a record being inserted travel with its insert.
  if (masterRow_ >= 0) master_->MarkRowDetailChanged(masterRow_);
}

void TClientDataSet::MarkRowDetailChanged(int storeRow) {
  // Out-of-range or negative rows are ignored.
  if (!store_ || storeRow < 0 || size_t(storeRow) >= store_->Rows.size()) return;
  store_->NoteDetailChange(storeRow);
  NoteChange();
}

}  // namespace vantor
