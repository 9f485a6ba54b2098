// The table model behind the data grid: one column per visible field of the
// data source's dataset (in the fields' Index order, titled with their
// DisplayLabel), one row per fetched record, plus the record being inserted
// at the place it will take. Rows beyond the fetched ones come packet by
// packet as the view scrolls (canFetchMore/fetchMore).
//
// Cells are read through a read scope of the dataset, so painting never
// moves the dataset's cursor; the texts and values of a row are cached by
// model row until the dataset tells of any change.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace vantor {

class TDataSet;
class TDataSource;
class TField;

class TFDBGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TRoles { FieldValueRole = Qt::UserRole + 1 };
  // Shows a stored text as the grid should (a mapped combo's display part).
  using TDisplayMapper = std::function<QString(const QString& stored)>;

  explicit TFDBGridModel(QObject* parent = nullptr);
  ~TFDBGridModel() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;

  TField* FieldAt(int column) const { return column >= 0 && column < columns_.size() ? columns_.at(column) : nullptr; }
  const QList<TField*>& Columns() const { return columns_; }
  int ColumnOf(const QString& fieldName) const;
  void SetDisplayMapper(const QString& fieldName, TDisplayMapper mapper);
  // The mapper a column's texts go through (empty when none), for code that
  // reads the shown text of many records without building the model's rows.
  TDisplayMapper DisplayMapper(const QString& fieldName) const { return mappers_.value(fieldName.toLower()); }

  // The dataset position of a model row (TDataSet::TReadScope::kInsertedRow
  // for the record being inserted, -1 for none) and the model row of the
  // current record (-1 when there is none).
  int PositionOf(int row) const;
  int ActiveModelRow() const;
  bool IsInsertedRow(int row) const;

  // The shown text and the value of a cell, without moving the cursor.
  QString CellText(int row, int column) const;
  QVariant CellValue(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Title decoration and background, asked for by headerData.
  std::function<QVariant(TField*, int role)> TitleData;

signals:
  // The dataset's current record moved (scrolling or a change of rows).
  void ActiveRowChanged();
  // The columns were rebuilt.
  void ColumnsChanged();
  // The dataset's rows changed as a whole (order, content, count).
  void RowsChanged();

private:
  class TLink;
  friend class TLink;
  struct TRowCache {
    QStringList Texts;
    QVariantList Values;
  };
  const TRowCache& RowCache(int row) const;
  void RebuildColumns();
  void DataSetChanged();
  void RecordChanged();
  int CountRows() const;

  std::unique_ptr<TLink> link_;
  QList<TField*> columns_;
  QHash<QString, TDisplayMapper> mappers_;  // lower-case field name
  mutable QHash<int, TRowCache> cache_;
  int rows_ = 0;
  bool fetching_ = false;
};

}  // namespace vantor
