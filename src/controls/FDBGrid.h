// TFDBGrid: the data grid of every framework form — a table view over a
// data source with banded record colours and a highlighted current record,
// empty rows painted on below the last record (a click there appends one),
// Boolean cells drawn as check images, and money columns drawn digit by
// digit in boxes (TCurrencyStyle).
//
// The grid's current row follows the dataset's cursor both ways; painting
// reads other rows through the model without moving it. Records are
// selected by bookmark, so a selection survives sorting and fetching.
// Columns edit through the control their dataset's ControlType names
// ("FIELD;CustomEdit;NAME": the component NAME of the grid's owner).
//
// Colours are TColor integers (see platform/ui/Colors.h, included by the
// .cpp files only).
#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <functional>

#include "controls/FDBGridCurrency.h"
#include "controls/FDBGridModel.h"
#include "platform/db/DBTypes.h"
// The published data source property needs the complete class.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

namespace vantor {

class TDataSet;
class TDataSource;
class TField;
class TFDBGridDelegate;

// The record band colours of a grid.
class TFDBGridColors : public QObject {
  Q_OBJECT
  Q_PROPERTY(int OddRecColor READ OddRecColor WRITE SetOddRecColor)
  Q_PROPERTY(int EvenRecColor READ EvenRecColor WRITE SetEvenRecColor)
  Q_PROPERTY(int FocusRecColor READ FocusRecColor WRITE SetFocusRecColor)

public:
  explicit TFDBGridColors(QObject* owner = nullptr) : QObject(owner) {}
  int OddRecColor() const { return odd_; }
  void SetOddRecColor(int c) { Set(odd_, c); }
  int EvenRecColor() const { return even_; }
  void SetEvenRecColor(int c) { Set(even_, c); }
  int FocusRecColor() const { return focus_; }
  void SetFocusRecColor(int c) { Set(focus_, c); }

signals:
  void Changed();

private:
  void Set(int& member, int c) {
    if (member == c) return;
    member = c;
    emit Changed();
  }
  int odd_ = 15532027;    // RGB(251, 255, 236)
  int even_ = 15202766;   // RGB(206, 249, 231)
  int focus_ = 15916215;  // RGB(183, 220, 242)
};

class TFDBGrid : public QTableView {
  Q_OBJECT
  Q_PROPERTY(vantor::TDataSource* DataSource READ DataSource WRITE SetDataSource)
  Q_PROPERTY(vantor::TFDBGridColors* GridColors READ GridColors)
  Q_PROPERTY(vantor::TCurrencyStyle* CHNCurrencyFields READ CHNCurrencyFields)
  Q_PROPERTY(bool GrawGridInBlank READ GrawGridInBlank WRITE SetGrawGridInBlank)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QFont Font READ font WRITE setFont)
  Q_PROPERTY(int TitleColor READ TitleColor WRITE SetTitleColor)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(bool AllowInsert READ AllowInsert WRITE SetAllowInsert)
  Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)

public:
  explicit TFDBGrid(QWidget* parent = nullptr);
  ~TFDBGrid() override;

  TDataSource* DataSource() const { return model_->DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return model_->DataSet(); }
  TFDBGridModel* GridModel() const { return model_; }
  TFDBGridColors* GridColors() const { return colors_; }
  TCurrencyStyle* CHNCurrencyFields() const { return currency_; }
  bool GrawGridInBlank() const { return drawInBlank_; }
  void SetGrawGridInBlank(bool v);
  int Color() const { return color_; }
  void SetColor(int c);
  int TitleColor() const { return titleColor_; }
  void SetTitleColor(int c);
  // The grid lets the user change records (the editing option).
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  // A click below the records may append one (the inserting key option).
  bool AllowInsert() const { return allowInsert_; }
  void SetAllowInsert(bool v) { allowInsert_ = v; }
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);

  // --- colours and titles ------------------------------------------------------------
  // The colour of a column's data cells (clNone: the band colours).
  void SetColumnColor(const QString& fieldName, int color);
  int ColumnColor(const QString& fieldName) const;
  // Asked for every data cell after the band colours are set, with the
  // painted record readable through the fields (the cursor does not move).
  std::function<void(TField* field, bool active, QColor& background, QColor& text, QFont& font)> OnCalcCellColors;
  // Asked for the background of a column's title; the default is TitleColor.
  std::function<void(TField* field, QColor& background)> OnCalcTitleColor;
  // A picture drawn in a column's title (none when it answers a null pixmap).
  std::function<QPixmap(TField* field)> OnTitleImage;

  // --- sorting by title ---------------------------------------------------------------
  // Runs on a title click; when unassigned the grid sorts a client dataset
  // itself, ascending first and descending on the next click of the same title.
  std::function<void(TFDBGrid* grid, TField* field)> OnTitleButtonClick;
  // Shows the order on a title (an empty name clears the marker).
  void SetSortMarker(const QString& fieldName, bool ascending);
  QString SortField() const { return sortField_; }
  bool SortAscending() const { return sortAscending_; }

  // --- selection by bookmark -----------------------------------------------------------
  const QList<TBookmark>& SelectedList() const { return selected_; }
  void SelectRecord();
  void UnselectRecord();
  void ToggleRecord();
  void UnselectAll();
  bool IsSelectedRecord() const;
  bool IsSelectedRow(int modelRow) const { return selectedRows_.contains(modelRow); }

  // --- painting helpers --------------------------------------------------------------
  // The band colour of a model row as the grid paints it.
  int RowColor(int modelRow) const;
  // The bottom of the record rows in viewport coordinates.
  int UsedHeight() const;
  // The empty rows painted below the records.
  int BlankRowCount() const;
  const QPixmap& CheckedImage() const { return checked_; }
  const QPixmap& UncheckedImage() const { return unchecked_; }
  // Whether a column shows check images, and the text that means checked.
  bool IsCheckColumn(int column, QString* checkedText = nullptr) const;
  // The component of the grid's owner that edits a column (none: a line edit).
  QWidget* ColumnEditor(int column) const;

signals:
  void TitleButtonClick(const QString& fieldName);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void showEvent(QShowEvent* event) override;

private:
  void ColumnsChanged();
  void FollowDataSet();
  void RowsChanged();
  void TitleClicked(int section);
  void DefaultTitleSort(TField* field);
  void PaintBlankRows(QPainter& painter);
  void ClickInBlank(const QPoint& pos);
  bool InBlankArea(const QPoint& pos) const;
  void RemapSelection();
  // Finds the controls and check settings of the columns again (the
  // owner's controls may be made after the grid is bound).
  void ResolveColumnControls();
  QVariant TitleData(TField* field, int role) const;

  TFDBGridModel* model_;
  TFDBGridDelegate* delegate_;
  TFDBGridColors* colors_;
  TCurrencyStyle* currency_;
  bool drawInBlank_ = true;
  int color_ = int(0x80000005u);       // the window colour
  int titleColor_ = int(0x8000000Fu);  // the button face
  bool readOnly_ = false;
  bool allowInsert_ = true;
  bool multiSelect_ = false;
  bool following_ = false;
  QHash<QString, int> columnColors_;  // lower-case field name
  QString sortField_;
  bool sortAscending_ = true;
  QList<TBookmark> selected_;
  QSet<int> selectedRows_;
  bool remapping_ = false;
  QHash<int, QString> checkColumns_;  // column -> the text that means checked ("" for Boolean fields)
  QPixmap checked_;
  QPixmap unchecked_;
};

}  // namespace vantor
