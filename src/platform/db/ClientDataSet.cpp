// TClientDataSet: opening from a provider, packets, the visible order of the
// rows (index and filter), posting and deleting into the row store, and the
// searches behind Locate. Changes, apply and nested datasets are in
// ClientDataSetChanges.cpp.
#include "platform/db/ClientDataSet.h"

#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vantor {

// Registers OnReconcileError through AddEvent of the base dataset, next to its inherited events.
TClientDataSet::TClientDataSet(QObject* owner) : TDataSet(owner) { AddEvent(&OnReconcileError); }

TClientDataSet::~TClientDataSet() {
  // Closing comes first, while the master and detail links still stand, so InternalClose can still
  // reach and close the active details.
  CloseForDestroy();
  // The unlinking runs in both directions: the dataset field, the master's detail list and each
  // living detail's master pointer, so nothing is left pointing at this object.
  if (dataSetField_) dataSetField_->SetNestedDataSet(nullptr);
  if (master_) master_->details_.removeAll(this);
  for (const QPointer<TClientDataSet>& d : details_)
    if (d) d->master_ = nullptr;
}

// --- the provider ------------------------------------------------------------------------

QVariant TClientDataSet::AppServer() const {
  // A nested dataset has no server of its own and asks its master, up the chain; with no master it
  // answers an empty variant.
  if (IsNested()) return master_ ? master_->AppServer() : QVariant();
  // A server set directly wins. Without a connection object the stored value is answered as is,
  // even when it is not a dispatch.
  if (VarIsDispatch(appServer_) || !remoteServer_) return appServer_;
  QVariant v = remoteServer_->property("AppServer");
  // Only a connection that has a Connected property and reports it false is connected and asked
  // again; a connection without that property is read once.
  if (!VarIsDispatch(v) && remoteServer_->property("Connected").isValid() &&
      !remoteServer_->property("Connected").toBool()) {
    remoteServer_->setProperty("Connected", true);
    v = remoteServer_->property("AppServer");
  }
  return v;
}

QVariant TClientDataSet::CheckedAppServer() const {
  const QVariant srv = AppServer();
  // Both a dispatch server and a provider name are required, so callers can call the provider on
  // the answer without further checks.
  if (!VarIsDispatch(srv) || providerName_.isEmpty())
    DatabaseError(QStringLiteral("Missing data provider or data packet"));
  return srv;
}

QVariant TClientDataSet::DataRequest(const QVariant& data) {
  // The request is kept and marked unsent before the server is tried. With no server it stays
  // unsent and OpenFromProvider sends it at the next open. If the call throws, requestSent_ stays
  // false too.
  request_ = data;
  requestSent_ = false;
  const QVariant srv = AppServer();
  if (!VarIsDispatch(srv) || providerName_.isEmpty()) return QVariant();
  const QVariant answer = DispCall(srv, QStringLiteral("AS_DataRequest"), {providerName_, data});
  requestSent_ = true;
  return answer;
}

void TClientDataSet::InternalOpen() {
  // A nested dataset takes its rows from the master even when localOpen_ is set; only then is the
  // local or provider source chosen.
  if (IsNested())
    OpenNested();
  else if (localOpen_)
    OpenLocal();
  else
    OpenFromProvider();
}

void TClientDataSet::OpenFromProvider() {
  const QVariant srv = CheckedAppServer();
  // The kept request is sent here only when DataRequest could not send it.
  if (request_.isValid() && !requestSent_)
    DispCall(srv, QStringLiteral("AS_DataRequest"), {providerName_, request_});
  // Clearing the flag makes every later open send the kept request again.
  requestSent_ = false;
  TDataPacket packet = PacketFromVariant(
      DispCall(srv, QStringLiteral("AS_GetRecords"), {providerName_, packetRecords_, int(poRestart)}));
  // Raising here leaves the current FieldDefs untouched.
  if (packet.Fields.isEmpty())
    DatabaseError(QStringLiteral("Provider '%1' sent no field definitions").arg(providerName_));
  // The field definitions are replaced before the fields are bound, and the store is sized from
  // them.
  FieldDefs() = TFieldDefs::FromPacket(packet.Fields);
  BindFields();
  auto store = std::make_shared<TRowStore>(FieldDefs().Count());
  LoadPacketRows(*store, FieldDefs(), std::move(packet.Rows));
  // The packet's Eof flag decides whether GetNextPacket may fetch more later.
  allFetched_ = packet.Eof;
  AdoptRows(store);
}

void TClientDataSet::OpenLocal() {
  BindFields();
  // A local dataset has no provider, so it counts as fully fetched and the fetch methods do
  // nothing.
  allFetched_ = true;
  AdoptRows(std::make_shared<TRowStore>(FieldDefs().Count()));
}

void TClientDataSet::CreateDataSet() {
  if (Active()) DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
  if (FieldDefs().Count() == 0) {
    // Only data fields become definitions; calculated and other kinds of persistent fields are
    // skipped.
    for (TField* f : Fields())
      if (f->FieldKind() == fkData) FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  }
  if (FieldDefs().Count() == 0) DatabaseError(QStringLiteral("Field definitions are missing"));
  // The flag must be set before Open so InternalOpen picks OpenLocal. On failure it is reset so
  // the next open goes to the provider again; InternalClose also resets it.
  localOpen_ = true;
  try {
    Open();
  } catch (...) {
    localOpen_ = false;
    throw;
  }
}

void TClientDataSet::EmptyDataSet() {
  CheckBrowseMode();
  // A nested dataset deletes row by row, so each deletion goes through InternalDelete and is
  // logged like any other delete.
  if (IsNested()) {
    while (!IsEmpty()) Delete();
    return;
  }
  // A fresh store replaces the old one, and with it every row and change logged in that store.
  AdoptRows(std::make_shared<TRowStore>(FieldDefs().Count()));
  ResetToFirst();
}

void TClientDataSet::AdoptRows(TRowStoreRef store) {
  // The sort keys are built before the view because RebuildView sorts with them. The hash is
  // cleared because its positions refer to the old view.
  store_ = std::move(store);
  hash_.clear();
  BuildSortKeys();
  RebuildView();
}

void TClientDataSet::InternalClose() {
  // Details close first, while this dataset still holds the store their rows come from.
  for (const QPointer<TClientDataSet>& d : details_)
    if (d && d->Active()) d->Close();
  store_.reset();
  view_.clear();
  posOf_.clear();
  hash_.clear();
  pendingDetails_.clear();
  Touch();
  // With allFetched_ true, GetNextPacketOf does nothing while the dataset is closed.
  allFetched_ = true;
  localOpen_ = false;
}

int TClientDataSet::LoadPacket(int count) {
  const QVariant srv = CheckedAppServer();
  // No poRestart here: the provider continues from where the last packet ended.
  TDataPacket packet =
      PacketFromVariant(DispCall(srv, QStringLiteral("AS_GetRecords"), {providerName_, count, 0}));
  const int fetched = int(packet.Rows.size());
  // Only the store grows here; the caller moves the new rows into the view.
  LoadPacketRows(*store_, FieldDefs(), std::move(packet.Rows));
  // An empty packet ends the fetching whatever its flag says: asking again
  // would bring nothing either.
  allFetched_ = packet.Eof || fetched == 0;
  return fetched;
}

bool TClientDataSet::FetchMoreRows(bool all) {
  return GetNextPacketOf(all ? -1 : packetRecords_) > 0;
}

int TClientDataSet::GetNextPacket() { return GetNextPacketOf(packetRecords_); }

int TClientDataSet::FetchAll() { return GetNextPacketOf(-1); }

// count -1 asks for all rows; a provider may still send them in several
// packets, which are all loaded before the view takes them in at once.
int TClientDataSet::GetNextPacketOf(int count) {
  // Nothing is fetched while closed, once every row is in, for a nested dataset, or for a local
  // one.
  if (!Active() || !store_ || allFetched_ || IsNested() || localOpen_) return 0;
  if (count == 0) return 0;  // a packet of no rows: see PacketRecords
  // The current record's bookmark is taken before the view changes, so the cursor returns to the
  // same record afterwards.
  const TBookmark keep = ActiveRow() >= 0 ? RowBookmark(ActiveRow()) : TBookmark();
  const size_t first = store_->Rows.size();
  int fetched = 0;
  auto takeIn = [&]() {
    // No new rows leaves the view and the cursor untouched.
    if (store_->Rows.size() == first) return;
    AppendToView(first);
    RepositionAfterChange(keep);
  };
  try {
    // A positive count fetches one packet. -1 repeats until LoadPacket sets allFetched_, which an
    // Eof flag or an empty packet does, so the loop ends. Example: packets of 1000, 1000 and 500
    // rows with Eof on the last give 2500, taken into the view in one pass.
    do {
      fetched += LoadPacket(count > 0 ? count : -1);
    } while (count < 0 && !allFetched_);
  } catch (...) {
    takeIn();  // the packets that came are kept
    throw;
  }
  takeIn();
  return fetched;
}

// --- the visible order -----------------------------------------------------------------------

const QVariantList& TClientDataSet::RowValues(int row) const {
  // row is a view position; view_ maps it to the row in the store.
  return store_->Rows[size_t(view_[size_t(row)])].Values;
}

QVariantList& TClientDataSet::MutableRowValues(int row) {
  QVariantList& v = store_->Rows[size_t(view_[size_t(row)])].Values;
  while (v.size() < SlotCount()) v.append(Null());
  return v;
}

TBookmark TClientDataSet::RowBookmark(int row) const {
  // The store's serial goes in the high 32 bits and the store row plus one in the low bits, so a
  // low half of 0 never names a row. Example: serial 3, store row 0 gives 0x0000000300000001.
  return TBookmark{(quint64(store_->Serial()) << 32) | quint64(view_[size_t(row)] + 1)};
}

int TClientDataSet::RowOfBookmark(const TBookmark& b) const {
  // A bookmark taken from a replaced store carries another serial and resolves to -1.
  if (!store_ || quint32(b.Id >> 32) != store_->Serial()) return -1;
  const qint64 row = qint64(b.Id & 0xffffffffu) - 1;
  if (row < 0 || row >= qint64(store_->Rows.size())) return -1;
  // A row that is still stored but filtered out or deleted from the view answers -1.
  return PosOfRow(int(row));
}

int TClientDataSet::PosOfRow(int storeRow) const {
  // The map from store row to view position is rebuilt lazily in one pass over the view; stored
  // rows outside the view map to -1.
  if (posDirty_) {
    posOf_.assign(store_ ? store_->Rows.size() : 0, -1);
    for (size_t i = 0; i < view_.size(); ++i) posOf_[size_t(view_[i])] = int(i);
    posDirty_ = false;
  }
  return storeRow >= 0 && size_t(storeRow) < posOf_.size() ? posOf_[size_t(storeRow)] : -1;
}

void TClientDataSet::BuildSortKeys() {
  sortKeys_.clear();
  const TIndexDef* def = nullptr;
  QStringList names;
  // IndexName brings the definition's descending and case-insensitive flags. IndexFieldNames
  // leaves def null, so every key is ascending and case-sensitive.
  if (!indexName_.isEmpty()) {
    def = indexDefs_.Find(indexName_);
    if (!def) DatabaseError(QStringLiteral("Index '%1' not found").arg(indexName_));
    names = def->FieldList();
  } else {
    names = SplitFieldNames(indexFieldNames_);
  }
  // The collation is the one in force now: a later change of the locale
  // reorders this dataset only when its index is built again.
  std::shared_ptr<const TTextCollator> collators[2];
  for (const QString& n : names) {
    TField* f = FieldByName(n);
    // Only stored fields can be keys: fields without a slot, calculated fields and nested dataset
    // fields are refused.
    if (f->Slot() < 0 || f->FieldKind() == fkCalculated || f->DataType() == ftDataSet)
      DatabaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(f->DisplayName()));
    TKeyField key{f->Slot(), KeyKindOf(f->DataType()), def && def->IsDescending(n), nullptr};
    if (key.Kind == TKeyKind::Text) {
      const bool caseInsensitive = def && def->IsCaseInsensitive(n);
      // One collator per case mode is fetched and shared by every text key of that mode.
      std::shared_ptr<const TTextCollator>& c = collators[caseInsensitive ? 1 : 0];
      if (!c) c = TTextCollator::Current(caseInsensitive);
      key.Collator = c;
    }
    sortKeys_.push_back(std::move(key));
  }
}

std::string TClientDataSet::RowKey(int storeRow, size_t fields) const {
  std::string key;
  AppendRowKey(sortKeys_, fields, store_->Rows[size_t(storeRow)].Values, key);
  return key;
}

size_t TClientDataSet::UpperBound(int storeRow) const {
  // The stored row's key is computed once; each comparison of the search then compares a view row
  // against that probe.
  const TKeyProbe probe(sortKeys_, sortKeys_.size(), RowKey(storeRow, sortKeys_.size()));
  // view_ must already be sorted by sortKeys_. Rows with an equal key count as not above, so the
  // answer falls after them and a placed row follows its equals.
  const auto it = std::upper_bound(view_.begin(), view_.end(), storeRow, [&](int, int r) {
    return probe.CompareRow(store_->Rows[size_t(r)].Values) > 0;
  });
  return size_t(it - view_.begin());
}

void TClientDataSet::RebuildView() {
  view_.clear();
  if (!store_) return;
  view_.reserve(store_->Natural.size());
  for (int r : store_->Natural) {
    const TRowRecord& rec = store_->Rows[size_t(r)];
    // Deleted and discarded rows stay in the store but never enter the view.
    if (rec.Deleted || rec.Discarded) continue;
    if (Filtered() && !AcceptRow(rec.Values)) continue;
    view_.push_back(r);
  }
  SortRowsByKey(sortKeys_, store_->Rows, view_);
  Touch();
}

void TClientDataSet::AppendToView(size_t firstNewRow) {
  std::vector<int> fresh;
  for (size_t r = firstNewRow; r < store_->Rows.size(); ++r)
    if (!Filtered() || AcceptRow(store_->Rows[r].Values)) fresh.push_back(int(r));
  if (sortKeys_.empty()) {
    // Rows after the end: the position map stays valid, so fetching packet
    // after packet costs no more than the packets themselves.
    const size_t first = view_.size();
    view_.insert(view_.end(), fresh.begin(), fresh.end());
    // Only the version is bumped here, not Touch: existing positions do not move.
    ++version_;
    if (!posDirty_) {
      posOf_.resize(store_->Rows.size(), -1);
      for (size_t i = first; i < view_.size(); ++i) posOf_[size_t(view_[i])] = int(i);
    }
    return;
  }
  // Many new rows are sorted in with the rest; a few find their places by
  // binary search, without computing the key of every row in view. Either
  // way a new row follows the rows already there with an equal key.
  if (fresh.size() * 16 >= view_.size()) {
    view_.insert(view_.end(), fresh.begin(), fresh.end());
    SortRowsByKey(sortKeys_, store_->Rows, view_);
  } else {
    // The fresh rows are sorted first, so their places in the old view do not decrease, which the
    // merge below relies on.
    SortRowsByKey(sortKeys_, store_->Rows, fresh);
    std::vector<size_t> places;
    places.reserve(fresh.size());
    // view_ stays unchanged until the swap, so every place is a position in the old view.
    for (int r : fresh) places.push_back(UpperBound(r));
    std::vector<int> merged;
    merged.reserve(view_.size() + fresh.size());
    size_t from = 0;
    for (size_t i = 0; i < fresh.size(); ++i) {
      // The old rows up to each place come first, then the new row. Fresh rows that share a place
      // keep their sorted order.
      merged.insert(merged.end(), view_.begin() + from, view_.begin() + places[i]);
      merged.push_back(fresh[i]);
      from = places[i];
    }
    merged.insert(merged.end(), view_.begin() + from, view_.end());
    view_.swap(merged);
  }
  Touch();
}

void TClientDataSet::FilterChanged() {
  // A filter change rebuilds the whole view and returns to the record that was current, where it
  // is still visible.
  const TBookmark keep = ActiveRow() >= 0 ? RowBookmark(ActiveRow()) : TBookmark();
  RebuildView();
  RepositionAfterChange(keep);
}

void TClientDataSet::SetIndexFieldNames(const QString& names) { ChangeIndex(names, QString()); }

void TClientDataSet::SetIndexName(const QString& name) { ChangeIndex(QString(), name); }

// The two ways of naming an index exclude each other; a refused change
// leaves the dataset sorted as before.
void TClientDataSet::ChangeIndex(const QString& fieldNames, const QString& indexName) {
  const QString oldNames = indexFieldNames_, oldIndex = indexName_;
  // Setting one way of naming the index clears the other.
  indexFieldNames_ = fieldNames;
  indexName_ = indexName;
  try {
    ApplyIndexChange();
  } catch (...) {
    indexFieldNames_ = oldNames;
    indexName_ = oldIndex;
    // Restoring the names alone would leave sortKeys_ built for the refused index. The view was
    // not rebuilt when BuildSortKeys threw, so it still matches the old keys.
    if (Active()) BuildSortKeys();
    throw;
  }
}

void TClientDataSet::ApplyIndexChange() {
  // On a closed dataset the names are only stored; AdoptRows builds the keys at the next open and
  // raises there if they are invalid.
  if (!Active() || !store_) return;
  CheckBrowseMode();
  const TBookmark keep = ActiveRow() >= 0 ? RowBookmark(ActiveRow()) : TBookmark();
  BuildSortKeys();
  RebuildView();
  RepositionAfterChange(keep);
}

int TClientDataSet::PlaceRow(int storeRow, int wantedPos, bool inserting) {
  // A reposted row is taken out of its old place first, so the search below does not find it.
  const int old = inserting ? -1 : PosOfRow(storeRow);
  if (old >= 0) view_.erase(view_.begin() + old);
  ++version_;
  // A posted row that the filter now rejects leaves the view; the position map is then dirty and
  // the answer is -1.
  if (Filtered() && !AcceptRow(store_->Rows[size_t(storeRow)].Values)) {
    posDirty_ = true;
    return -1;
  }
  int pos;
  if (!sortKeys_.empty()) {
    // With an index, wantedPos is ignored: the row goes after every row with an equal key.
    pos = int(UpperBound(storeRow));
  } else {
    const int size = int(view_.size());
    // Without an index an insert lands at wantedPos clamped to the view, so 7 in a view of 5
    // appends. A repost keeps its old position.
    pos = inserting ? qBound(0, wantedPos, size) : (old >= 0 ? qMin(old, size) : size);
  }
  view_.insert(view_.begin() + pos, storeRow);
  // Appending keeps the position map valid; anything else rebuilds it lazily.
  if (!posDirty_ && old < 0 && size_t(pos) + 1 == view_.size()) {
    if (posOf_.size() <= size_t(storeRow)) posOf_.resize(size_t(storeRow) + 1, -1);
    posOf_[size_t(storeRow)] = pos;
  } else if (old != pos) {
    posDirty_ = true;
  }
  return pos;
}

// --- posting and deleting -------------------------------------------------------------------------

int TClientDataSet::InternalPost(int row, bool inserting, const TRecordBuffer& buffer) {
  if (inserting) {
    // Without an index the new store row is placed before the one now shown at row, so the natural
    // order follows the visible one. With an index, or at the end, -1 is passed.
    const int before = sortKeys_.empty() && row < RowCount() ? StoreRowAt(row) : -1;
    const int r = store_->InsertRow(buffer.Values, before);
    // Detail stores gathered while this record was inserted now belong to the new row, which is
    // marked when any of them holds changes.
    if (!pendingDetails_.empty()) {
      bool detailChanges = false;
      for (const TRowStoreRef& d : pendingDetails_) detailChanges |= d && d->ChangeCount() > 0;
      if (detailChanges) store_->NoteDetailChange(r);
      store_->Rows[size_t(r)].Details = std::move(pendingDetails_);
      pendingDetails_.clear();
    }
    store_->LogInsert(r);
    const int pos = PlaceRow(r, row, true);
    NoteChange();
    return pos;
  }
  const int r = StoreRowAt(row);
  TRowRecord& rec = store_->Rows[size_t(r)];
  const QVariantList before = rec.Values;
  rec.Values = buffer.Values;
  bool changed = false;
  // Only data columns are compared, with VarSame; slots beyond them do not count as a change.
  for (int c = 0; c < store_->DataColumns() && !changed; ++c)
    changed = !VarSame(before.value(c), rec.Values.value(c));
  // A repost of an inserted row only renews the values it will send.
  if (changed || store_->Status(r) == usInserted) store_->LogModify(r, before, rec.Values);
  const int pos = PlaceRow(r, row, false);
  if (changed) NoteChange();
  return pos;
}

void TClientDataSet::InternalDelete(int row) {
  const int r = StoreRowAt(row);
  store_->LogDelete(r);
  // The store row stays and is marked deleted by LogDelete; RebuildView skips it from then on.
  view_.erase(view_.begin() + row);
  Touch();
  NoteChange();
}

// Detail stores gathered for an insert that is abandoned are dropped with it.
void TClientDataSet::InternalCancel() { pendingDetails_.clear(); }

// --- searching ---------------------------------------------------------------------------------------

namespace {

// Locate's exact match compares values by kind: text, truth, bytes or
// number (any numeric type, by value). The scan and the hash must agree.
enum class TMatchKind { Blank, Text, Bool, Bytes, Number };

TMatchKind MatchKind(const QVariant& v) {
  // Blank is tested first, so a null of a numeric type is Blank, not Number.
  if (VarIsBlank(v)) return TMatchKind::Blank;
  switch (v.typeId()) {
    case QMetaType::Bool: return TMatchKind::Bool;
    case QMetaType::QByteArray: return TMatchKind::Bytes;
    // All integer and double types are Number, so 1 and 1.0 match; every other type, dates
    // included, compares as its text.
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::UInt:
    case QMetaType::ULongLong:
      return TMatchKind::Number;
    default: return TMatchKind::Text;
  }
}

// -0 and 0 are the same key.
double KeyNumber(const QVariant& v) { return v.toDouble() + 0.0; }

QString KeyText(const QVariant& v) {
  switch (MatchKind(v)) {
    // The one-character prefix keeps kinds apart: the number 1 gives "N1" and the string "1" gives
    // "S1".
    case TMatchKind::Blank: return QStringLiteral("\x01");
    case TMatchKind::Bool: return v.toBool() ? QStringLiteral("B1") : QStringLiteral("B0");
    case TMatchKind::Bytes: return QLatin1Char('X') + QString::fromLatin1(v.toByteArray().toHex());
    // Seventeen significant digits keep distinct doubles apart in the text.
    case TMatchKind::Number: return QLatin1Char('N') + QString::number(KeyNumber(v), 'g', 17);
    default: return QLatin1Char('S') + v.toString();
  }
}

// KeyText(a) == KeyText(b), without making either text.
bool SameKey(const QVariant& a, const QVariant& b) {
  const TMatchKind kind = MatchKind(a);
  if (kind != MatchKind(b)) return false;
  switch (kind) {
    case TMatchKind::Blank: return true;
    case TMatchKind::Bool: return a.toBool() == b.toBool();
    case TMatchKind::Bytes: return a.toByteArray() == b.toByteArray();
    case TMatchKind::Number: {
      const double x = KeyNumber(a), y = KeyNumber(b);
      // NaN equals NaN here, as two NaNs give the same key text in the hash.
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    default:
      // Two strings are compared directly, without converting them.
      if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return Held<QString>(a) == Held<QString>(b);
      return a.toString() == b.toString();
  }
}

const QVariant& SlotValue(const QVariantList& values, int slot) {
  static const QVariant null;
  // A slot beyond a short row reads as null, which is Blank.
  return slot >= 0 && slot < values.size() ? values.at(slot) : null;
}

}  // namespace

std::optional<int> TClientDataSet::BinarySearch(const QList<TField*>& fields, const QVariantList& values) const {
  const int k = int(fields.size());
  // Example: with an index on (Name, City), a search of City alone finds no field for Name and
  // answers nothing. A search of (City, Name) builds its key as Name then City.
  if (sortKeys_.empty() || k > int(sortKeys_.size())) return std::nullopt;
  std::string key;
  for (int i = 0; i < k; ++i) {
    const TKeyField& sortKey = sortKeys_[size_t(i)];
    int at = -1;
    for (int j = 0; j < k; ++j)
      if (fields.at(j)->Slot() == sortKey.Slot) at = j;
    if (at < 0) return std::nullopt;
    // Each value is coerced to its field's type before its key is built, as the stored values
    // were.
    AppendValueKey(sortKey, fields.at(at)->CoerceLenient(values.at(at)), key);
  }
  const TKeyProbe probe(sortKeys_, size_t(k), std::move(key));
  // lower_bound finds the first row whose key is not below the probe.
  auto it = std::lower_bound(view_.begin(), view_.end(), 0, [&](int r, int) {
    return probe.CompareRow(store_->Rows[size_t(r)].Values) < 0;
  });
  // Equal keys need not be equal values: text that differs only in case
  // under a case-insensitive field, or in what the collation ignores. The
  // first row of the run that matches is the first match in the view.
  for (; it != view_.end(); ++it) {
    const QVariantList& v = store_->Rows[size_t(*it)].Values;
    if (probe.CompareRow(v) != 0) break;
    bool all = true;
    for (int i = 0; i < k && all; ++i)
      all = MatchesValue(SlotValue(v, fields.at(i)->Slot()), values.at(i), {});
    if (all) return int(it - view_.begin());
  }
  // -1 means the index answered and found no row; FindRow then falls back to HashSearch.
  return -1;
}

int TClientDataSet::ScanSearch(const QList<TField*>& fields, const QVariantList& probe) const {
  for (size_t pos = 0; pos < view_.size(); ++pos) {
    const QVariantList& v = store_->Rows[size_t(view_[pos])].Values;
    bool all = true;
    // The probe values were coerced by the caller, so the kinds compared match those of the stored
    // values.
    for (int i = 0; i < fields.size() && all; ++i) all = SameKey(SlotValue(v, fields.at(i)->Slot()), probe.at(i));
    if (all) return int(pos);
  }
  return -1;
}

void TClientDataSet::BuildHash(const QList<TField*>& fields) {
  hash_.clear();
  hash_.reserve(qsizetype(view_.size()));
  for (size_t pos = 0; pos < view_.size(); ++pos) {
    const QVariantList& v = store_->Rows[size_t(view_[pos])].Values;
    QString key;
    // Each value's text is followed by 0x1f, so values cannot run into the next one.
    for (TField* f : fields) key += KeyText(SlotValue(v, f->Slot())) + QChar(0x1f);
    // Only the first position of each key is kept, so the hash answers the first match, as the
    // scan does.
    if (!hash_.contains(key)) hash_.insert(key, int(pos));
  }
  hashBuilt_ = true;
}

// A first search of some fields scans the view: a hash costs several scans
// and pays only when the same fields are searched again before the rows
// change, as a loop over another table's keys does.
int TClientDataSet::HashSearch(const QList<TField*>& fields, const QVariantList& values) {
  QString fieldKey;
  // Example: slots 3 and 5 give "3;5;". The order of the fields counts.
  for (TField* f : fields) fieldKey += QString::number(f->Slot()) + QLatin1Char(';');
  QVariantList probe;
  for (int i = 0; i < fields.size(); ++i) probe << fields.at(i)->CoerceLenient(values.at(i));
  // Any Touch, PlaceRow or append bumps version_. The first search of these fields at this version
  // only records them and scans; an identical second one builds the hash, and later ones are
  // lookups.
  if (fieldKey != hashFields_ || hashVersion_ != version_) {
    hash_.clear();
    hashBuilt_ = false;
    hashFields_ = fieldKey;
    hashVersion_ = version_;
    return ScanSearch(fields, probe);
  }
  if (!hashBuilt_) BuildHash(fields);
  QString probeText;
  for (const QVariant& v : probe) probeText += KeyText(v) + QChar(0x1f);
  return hash_.value(probeText, -1);
}

int TClientDataSet::FindRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options) {
  // Fields without a stored slot, and calculated fields, leave the whole search to the base
  // dataset.
  for (TField* f : fields)
    if (f->Slot() < 0 || f->FieldKind() == fkCalculated)
      return TDataSet::FindRow(fields, values, options);
  auto search = [&]() {
    // Only default options use the index, the scan and the hash; any other option goes to the base
    // search.
    if (options == TLocateOptions()) {
      const std::optional<int> found = BinarySearch(fields, values);
      return found ? *found : HashSearch(fields, values);
    }
    return TDataSet::FindRow(fields, values, options);
  };
  int row = search();
  // On a miss, every remaining row is fetched and the search runs once more; FetchMoreRows is true
  // only when rows came.
  if (row < 0 && FetchOnDemandEnabled() && !allFetched_ && FetchMoreRows(true)) row = search();
  return row;
}

}  // namespace vantor
