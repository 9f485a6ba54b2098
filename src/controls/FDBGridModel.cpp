// The grid's model: columns from the dataset's fields, rows read through
// read scopes, and the data link that turns dataset notices into model
// signals without resetting the view (which would lose its scroll position
// on every post or packet).
#include "controls/FDBGridModel.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/EventGuard.h"

namespace vantor {

namespace {
// Rows kept in the cache before it starts again; a screen shows far fewer.
constexpr int kMaxCachedRows = 1024;
}  // namespace

// Turns dataset notices into model changes: activation and layout rebuild the columns with a
// reset, data and edit-state changes go through DataSetChanged, which keeps the view's rows, and a
// record change refreshes one row.
class TFDBGridModel::TLink : public TDataLink {
public:
  explicit TLink(TFDBGridModel* model) : model_(model) {}

protected:
  void ActiveChanged() override { model_->RebuildColumns(); }
  void LayoutChanged() override { model_->RebuildColumns(); }
  void DataSetChanged() override { model_->DataSetChanged(); }
  void DataSetScrolled(int) override {
    // A scroll can come with a changed row count; ActiveRowChanged is emitted either way so the
    // view can follow the current record.
    if (model_->CountRows() != model_->rows_) model_->DataSetChanged();
    emit model_->ActiveRowChanged();
  }
  void RecordChanged(TField*) override { model_->RecordChanged(); }
  void EditingChanged() override { model_->DataSetChanged(); }

private:
  TFDBGridModel* model_;
};

TFDBGridModel::TFDBGridModel(QObject* parent) : QAbstractTableModel(parent), link_(std::make_unique<TLink>(this)) {}

TFDBGridModel::~TFDBGridModel() = default;

TDataSource* TFDBGridModel::DataSource() const { return link_->DataSource(); }

void TFDBGridModel::SetDataSource(TDataSource* source) {
  // Setting the same source again returns early, so it causes no reset.
  if (source == link_->DataSource()) return;
  link_->SetDataSource(source);
  RebuildColumns();
}

// An inactive link counts as no dataset, so every reader below then sees zero rows.
TDataSet* TFDBGridModel::DataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

int TFDBGridModel::ColumnOf(const QString& fieldName) const {
  for (int c = 0; c < columns_.size(); ++c)
    if (columns_.at(c)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void TFDBGridModel::SetDisplayMapper(const QString& fieldName, TDisplayMapper mapper) {
  // Mappers are keyed by lower-case name, matching the lower-cased lookup in RowCache; an empty
  // mapper removes the entry.
  if (mapper)
    mappers_.insert(fieldName.toLower(), std::move(mapper));
  else
    mappers_.remove(fieldName.toLower());
  // Cached texts went through the old mapper, so they are dropped and the whole table is
  // repainted.
  cache_.clear();
  if (rows_ > 0 && !columns_.isEmpty()) emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
}

int TFDBGridModel::CountRows() const {
  const TDataSet* ds = DataSet();
  if (!ds) return 0;
  // The record being inserted is not in RecordCount yet: 10 records in insert state give 11 rows.
  return ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
}

int TFDBGridModel::PositionOf(int row) const {
  const TDataSet* ds = DataSet();
  // Bounds are checked against rows_, the count the view knows, not a fresh CountRows.
  if (!ds || row < 0 || row >= rows_) return -1;
  const int inserted = ds->InsertRow();
  if (inserted < 0) return row;
  if (row == inserted) return TDataSet::TReadScope::kInsertedRow;
  // With the inserted record at model row 3, row 3 maps to kInsertedRow, row 5 to position 4, and
  // row 2 stays 2.
  return row > inserted ? row - 1 : row;
}

int TFDBGridModel::ActiveModelRow() const {
  const TDataSet* ds = DataSet();
  if (!ds) return -1;
  const int inserted = ds->InsertRow();
  // While inserting, the inserted row is the current one, whatever ActiveRow says.
  if (inserted >= 0) return inserted;
  const int active = ds->ActiveRow();
  return active >= 0 && active < rows_ ? active : -1;
}

bool TFDBGridModel::IsInsertedRow(int row) const {
  const TDataSet* ds = DataSet();
  return ds && ds->InsertRow() >= 0 && ds->InsertRow() == row;
}

void TFDBGridModel::RebuildColumns() {
  // Only visible fields become columns, in Fields() order; the cache goes because column indices
  // change.
  beginResetModel();
  columns_.clear();
  cache_.clear();
  if (TDataSet* ds = DataSet())
    for (TField* f : ds->Fields())
      if (f->Visible()) columns_ << f;
  rows_ = CountRows();
  endResetModel();
  // Emitted after endResetModel, so listeners see the new columns and row count.
  emit ColumnsChanged();
  emit ActiveRowChanged();
}

void TFDBGridModel::DataSetChanged() {
  // Notices raised during fetchMore's packet load are ignored; fetchMore updates the rows itself
  // afterwards.
  if (fetching_) return;
  cache_.clear();
  // The fields themselves may have come or gone (an open without a layout notice).
  const TDataSet* ds = DataSet();
  int visible = 0;
  if (ds)
    for (TField* f : ds->Fields()) visible += f->Visible() ? 1 : 0;
  // A changed count of visible fields means the columns no longer fit, so a full rebuild is done
  // instead.
  if (visible != columns_.size()) {
    RebuildColumns();
    return;
  }
  const int n = CountRows();
  // Rows are only added or removed at the end, e.g. 10 to 12 rows inserts rows 10 and 11; the rest
  // is covered by the dataChanged below.
  if (n > rows_) {
    beginInsertRows(QModelIndex(), rows_, n - 1);
    rows_ = n;
    endInsertRows();
  } else if (n < rows_) {
    beginRemoveRows(QModelIndex(), n, rows_ - 1);
    rows_ = n;
    endRemoveRows();
  }
  // Any row's content may have changed, so the whole table is marked changed.
  if (rows_ > 0 && !columns_.isEmpty()) emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
  emit RowsChanged();
  emit ActiveRowChanged();
}

void TFDBGridModel::RecordChanged() {
  const int row = ActiveModelRow();
  // Without a current row, or with a changed count, one row cannot be refreshed alone.
  if (row < 0 || CountRows() != rows_) {
    DataSetChanged();
    return;
  }
  cache_.remove(row);
  if (!columns_.isEmpty()) emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

const TFDBGridModel::TRowCache& TFDBGridModel::RowCache(int row) const {
  // The returned reference points into cache_ and is read at once by CellText and CellValue.
  auto it = cache_.constFind(row);
  if (it != cache_.constEnd()) return it.value();
  // At 1024 entries the whole cache is cleared rather than trimmed.
  if (cache_.size() >= kMaxCachedRows) cache_.clear();
  TRowCache entry;
  TDataSet* ds = DataSet();
  const int pos = PositionOf(row);
  // A row with no dataset position caches empty lists, so its cells read as empty text and null
  // values.
  if (ds && pos != -1) {
    TDataSet::TReadScope scope(ds, pos);
    for (TField* f : columns_) {
      QString text = f->DisplayText();
      const auto mapper = mappers_.constFind(f->FieldName().toLower());
      // The mapper gets the stored text, not DisplayText, and its result replaces the shown text.
      if (mapper != mappers_.constEnd()) text = mapper.value()(f->AsString());
      entry.Texts << text;
      // Values stay raw for EditRole and FieldValueRole.
      entry.Values << f->Value();
    }
  }
  return cache_.insert(row, entry).value();
}

// QList::value gives an empty result for a column beyond the cached lists.
QString TFDBGridModel::CellText(int row, int column) const { return RowCache(row).Texts.value(column); }

QVariant TFDBGridModel::CellValue(int row, int column) const { return RowCache(row).Values.value(column); }

int TFDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TFDBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant TFDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return CellText(index.row(), index.column());
    case Qt::EditRole:
    case FieldValueRole:
      return CellValue(index.row(), index.column());
    case Qt::TextAlignmentRole: {
      const int a = columns_.at(index.column())->Alignment();
      // Any alignment other than right or center shows left.
      const Qt::Alignment h = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
      return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

QVariant TFDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
    return QAbstractTableModel::headerData(section, orientation, role);
  TField* f = columns_.at(section);
  // Display role gives the field's label; other roles go to TitleData when it is set.
  if (role == Qt::DisplayRole) return f->DisplayLabel();
  if (TitleData) return TitleData(f, role);
  return {};
}

Qt::ItemFlags TFDBGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TField* f = FieldAt(index.column());
  const TDataSet* ds = DataSet();
  // Editable only while the dataset can be modified and the field is not read-only.
  if (f && ds && ds->CanModify() && !f->ReadOnly()) fl |= Qt::ItemIsEditable;
  return fl;
}

bool TFDBGridModel::canFetchMore(const QModelIndex& parent) const {
  if (parent.isValid()) return false;
  const auto* cds = qobject_cast<const TClientDataSet*>(DataSet());
  // Only a client dataset fetching on demand in packets of at least one record, not yet complete
  // and not nested in a dataset field, has more to fetch.
  return cds && cds->FetchOnDemand() && cds->PacketRecords() > 0 && !cds->AllRowsFetched() &&
         !cds->DataSetField();
}

void TFDBGridModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  auto* cds = qobject_cast<TClientDataSet*>(DataSet());
  // The view asks from inside its event handling: a failed fetch is shown
  // to the user there, and the rows that did arrive are still shown.
  fetching_ = true;
  // fetching_ brackets the load so DataSetChanged stays quiet during it.
  RunGuarded([cds] { cds->GetNextPacket(); });
  fetching_ = false;
  // Without an index the new rows only come after the old ones, which stay
  // as they were painted; an index sorts them in among the old rows.
  const int n = CountRows();
  // A fetch that shrank the row count is also handled by a full DataSetChanged.
  const bool appendedOnly = cds->IndexFieldNames().isEmpty() && cds->IndexName().isEmpty() && n >= rows_;
  if (!appendedOnly) {
    DataSetChanged();
    return;
  }
  if (n > rows_) {
    // E.g. 100 rows plus a packet of 50 inserts rows 100 to 149.
    beginInsertRows(QModelIndex(), rows_, n - 1);
    rows_ = n;
    endInsertRows();
    emit RowsChanged();
  }
}

}  // namespace vantor
