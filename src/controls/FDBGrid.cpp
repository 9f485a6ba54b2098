// The grid itself: binding, the cursor following, band colours, the empty
// rows below the records and the click that appends there, title sorting
// and the selection by bookmark.
#include "controls/FDBGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include "controls/FDBGridDelegate.h"
#include "platform/db/DataSetGuards.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/ui/Colors.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/wwDBComboBox.h"

namespace vantor {

namespace {
// The name of the index that the title sort adds to the dataset's IndexDefs for a descending
// order; every descending sort uses this same name.
const QString kDescendingIndex = QStringLiteral("FDBGridTitleSort");
}  // namespace

TFDBGrid::TFDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new TFDBGridModel(this)),
      delegate_(new TFDBGridDelegate(this)),
      colors_(new TFDBGridColors(this)),
      currency_(new TCurrencyStyle(this)) {
  colors_->setObjectName(QStringLiteral("GridColors"));
  currency_->setObjectName(QStringLiteral("CHNCurrencyFields"));
  // The check pictures come from the resource file; a failed load leaves a pixmap null.
  checked_.load(QStringLiteral(":/controls/CHECKED.png"));
  unchecked_.load(QStringLiteral(":/controls/UNCHECKED.png"));
  // Header background and decoration are asked of the grid through this hook, so titleColor_,
  // OnCalcTitleColor and OnTitleImage decide them.
  model_->TitleData = [this](TField* f, int role) { return TitleData(f, role); };
  setModel(model_);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of the font height plus 6. The empty rows below the records use the
  // same defaultSectionSize.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  // Puts the default colour into the viewport palette as the constructor's last visual step.
  SetColor(color_);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { RunGuarded([&] { TitleClicked(section); }); });
  connect(model_, &TFDBGridModel::ColumnsChanged, this, &TFDBGrid::ColumnsChanged);
  // Cursor moves in the dataset reach the view through FollowDataSet.
  connect(model_, &TFDBGridModel::ActiveRowChanged, this, &TFDBGrid::FollowDataSet);
  connect(model_, &TFDBGridModel::RowsChanged, this, &TFDBGrid::RowsChanged);
  connect(colors_, &TFDBGridColors::Changed, viewport(), qOverload<>(&QWidget::update));
  connect(currency_, &TCurrencyStyle::Changed, viewport(), qOverload<>(&QWidget::update));
}

TFDBGrid::~TFDBGrid() {
  // Hand borrowed edit controls back before the viewport takes them along.
  delegate_->ReturnBorrowed();
  // The model drops its source before the grid's members go.
  model_->SetDataSource(nullptr);
}

void TFDBGrid::SetDataSource(TDataSource* source) {
  // The selection holds bookmarks of the old dataset, so it is cleared before the source changes.
  UnselectAll();
  model_->SetDataSource(source);
}

void TFDBGrid::SetGrawGridInBlank(bool v) {
  if (drawInBlank_ == v) return;
  drawInBlank_ = v;
  viewport()->update();
}

void TFDBGrid::SetColor(int c) {
  color_ = c;
  QPalette pal = viewport()->palette();
  // The colour becomes the viewport's Base, which the view fills its cells with.
  pal.setColor(QPalette::Base, ColorToQColor(c, palette()));
  viewport()->setPalette(pal);
  viewport()->update();
}

void TFDBGrid::SetTitleColor(int c) {
  titleColor_ = c;
  horizontalHeader()->viewport()->update();
}

void TFDBGrid::SetReadOnly(bool v) {
  readOnly_ = v;
  // Read-only removes every edit trigger. Turning it off restores the constructor's triggers.
  setEditTriggers(v ? QAbstractItemView::NoEditTriggers
                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
}

void TFDBGrid::SetMultiSelect(bool v) {
  multiSelect_ = v;
  // Turning multi-select off also drops any records already selected.
  if (!v) UnselectAll();
}

void TFDBGrid::SetColumnColor(const QString& fieldName, int color) {
  // Keys are lower-cased, so field names match in any case. Passing clNone removes the entry.
  if (color == clNone)
    columnColors_.remove(fieldName.toLower());
  else
    columnColors_.insert(fieldName.toLower(), color);
  viewport()->update();
}

int TFDBGrid::ColumnColor(const QString& fieldName) const {
  if (columnColors_.isEmpty()) return clNone;
  return columnColors_.value(fieldName.toLower(), clNone);
}

QVariant TFDBGrid::TitleData(TField* field, int role) const {
  if (role == Qt::BackgroundRole) {
    QColor background = ColorToQColor(titleColor_, palette());
    // OnCalcTitleColor may change the background per field before it is returned.
    if (OnCalcTitleColor) OnCalcTitleColor(field, background);
    return background;
  }
  if (role == Qt::DecorationRole && OnTitleImage) {
    const QPixmap image = OnTitleImage(field);
    // A null image falls through, so that title gets no decoration.
    if (!image.isNull()) return image;
  }
  return {};
}

// --- columns -------------------------------------------------------------------------

void TFDBGrid::ColumnsChanged() {
  // Section width is DisplayWidth characters of the digit 0's width, plus 4, and never below 8.
  // DisplayWidth 10 with a 7-px digit gives 74.
  const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int c = 0; c < model_->columnCount(); ++c)
    horizontalHeader()->resizeSection(c, qMax(8, model_->FieldAt(c)->DisplayWidth() * digit + 4));
  // Column numbers may have moved, so the check and combo columns and the sort marker are placed
  // again.
  ResolveColumnControls();
  SetSortMarker(sortField_, sortAscending_);
}

QWidget* TFDBGrid::ColumnEditor(int column) const {
  TField* field = model_->FieldAt(column);
  const auto* ds = qobject_cast<const TwwClientDataSet*>(DataSet());
  if (!field || !ds) return nullptr;
  QString parameter;
  // Only fields whose control type is CustomEdit, in any case, have an editor. The first
  // ';'-separated part of the parameter is the widget's object name: "cbState;x" gives "cbState".
  if (ds->ControlTypeOf(field->FieldName(), &parameter).compare(QLatin1String("CustomEdit"), Qt::CaseInsensitive) != 0)
    return nullptr;
  const QString name = parameter.section(QLatin1Char(';'), 0, 0).trimmed();
  if (name.isEmpty()) return nullptr;
  // The search runs from the grid's parent outward, returning the first widget with that name that
  // is not the grid itself.
  for (QObject* owner = parent(); owner; owner = owner->parent())
    for (QWidget* w : owner->findChildren<QWidget*>(name))
      if (w != this) return w;
  return nullptr;
}

bool TFDBGrid::IsCheckColumn(int column, QString* checkedText) const {
  // checkColumns_ maps a column to its checked text, which is empty for boolean fields.
  const auto it = checkColumns_.constFind(column);
  if (it == checkColumns_.constEnd()) return false;
  if (checkedText) *checkedText = it.value();
  return true;
}

void TFDBGrid::ResolveColumnControls() {
  // Rebuilt from nothing on every call, so removed columns leave no entries.
  checkColumns_.clear();
  const auto* ds = qobject_cast<const TwwClientDataSet*>(DataSet());
  for (int c = 0; c < model_->columnCount(); ++c) {
    TField* field = model_->FieldAt(c);
    QString parameter;
    const QString kind = ds ? ds->ControlTypeOf(field->FieldName(), &parameter) : QString();
    // Boolean fields are check columns whatever their control type. A CheckBox control type gives
    // the first ';'-part of the parameter as the checked text.
    if (field->DataType() == ftBoolean)
      checkColumns_.insert(c, QString());
    else if (kind.compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) == 0)
      checkColumns_.insert(c, parameter.section(QLatin1Char(';'), 0, 0));
    auto* combo = qobject_cast<TwwDBComboBox*>(ColumnEditor(c));
    if (combo && combo->MapList()) {
      // The QPointer lets the mapper show the stored value unchanged once the combo box is
      // deleted.
      QPointer<TwwDBComboBox> guard(combo);
      model_->SetDisplayMapper(field->FieldName(), [guard](const QString& stored) {
        return guard ? guard->DisplayTextOf(stored) : stored;
      });
    } else {
      // Clears any mapper an earlier call set for this field.
      model_->SetDisplayMapper(field->FieldName(), nullptr);
    }
  }
}

void TFDBGrid::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  // Resolved again on every show, so editor widgets made after the last column change are found.
  ResolveColumnControls();
}

// --- the cursor ----------------------------------------------------------------------

void TFDBGrid::FollowDataSet() {
  const int row = model_->ActiveModelRow();
  // The view only moves when the dataset's row differs from the current cell's row, and it keeps
  // the current column, or column 0 when there is none.
  if (row >= 0 && currentIndex().row() != row) {
    const int column = qMax(0, currentIndex().column());
    // following_ stops currentChanged from moving the dataset back while the view follows it.
    following_ = true;
    setCurrentIndex(model_->index(row, column));
    following_ = false;
  }
  // Always repaints, because the focus-row colour moves with the dataset.
  viewport()->update();
}

void TFDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The grid's own following, invalid indexes and moves within one row leave the dataset alone.
  if (following_ || !current.isValid() || current.row() == previous.row()) return;
  TDataSet* ds = DataSet();
  const int pos = model_->PositionOf(current.row());
  if (!ds || pos < 0 || pos == ds->ActiveRow()) return;
  // PositionOf counts from 0 while SetRecNo counts from 1, hence pos + 1.
  RunGuarded([&] { ds->SetRecNo(pos + 1); });
  // The view then follows wherever the dataset actually landed.
  FollowDataSet();
}

// --- band colours and empty rows ---------------------------------------------------------

int TFDBGrid::RowColor(int modelRow) const {
  if (modelRow == model_->ActiveModelRow()) return colors_->FocusRecColor();
  // Other rows alternate from model row 0, which takes the odd colour; row 1 takes the even
  // colour.
  return (modelRow + 1) % 2 == 1 ? colors_->OddRecColor() : colors_->EvenRecColor();
}

int TFDBGrid::UsedHeight() const {
  const int rows = model_->rowCount();
  if (rows == 0) return 0;
  // The bottom of the last record row, in viewport coordinates.
  return rowViewportPosition(rows - 1) + rowHeight(rows - 1);
}

int TFDBGrid::BlankRowCount() const {
  const int used = qMax(0, UsedHeight());
  const int height = viewport()->height();
  const int rowHeight = verticalHeader()->defaultSectionSize();
  if (used >= height || rowHeight <= 0) return 0;
  // Rounds up so the rows cover the whole gap. A 200-px viewport with 130 px used and 22-px rows
  // gives 69 / 22 + 1 = 4 rows.
  return (height - used - 1) / rowHeight + 1;
}

void TFDBGrid::PaintBlankRows(QPainter& painter) {
  const int count = BlankRowCount();
  const int columns = model_->columnCount();
  if (count == 0 || columns == 0) return;
  const int rowHeight = verticalHeader()->defaultSectionSize();
  const int used = qMax(0, UsedHeight());
  // The first empty row takes the band colour the last record row did not.
  const int records = model_->rowCount();
  // With 3 records, rows 0 to 2 are odd, even, odd, so the first empty row is even: 3 % 2 is 1,
  // which makes odd false.
  bool odd = records == 0 || records % 2 == 0;
  const QColor line = palette().color(QPalette::Mid);
  for (int i = 0; i < count; ++i, odd = !odd) {
    const QColor band = ColorToQColor(odd ? colors_->OddRecColor() : colors_->EvenRecColor(), palette());
    const int top = used + i * rowHeight;
    for (int c = 0; c < columns; ++c) {
      // Hidden columns get neither a band nor lines.
      if (isColumnHidden(c)) continue;
      const QRect cell(columnViewportPosition(c), top, columnWidth(c), rowHeight);
      painter.fillRect(cell, band);
      // Only the right and bottom edges are drawn, matching the grid lines between record cells.
      if (showGrid()) {
        painter.setPen(line);
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
      }
    }
  }
}

void TFDBGrid::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  // Empty rows are painted on top after the view's own painting, and only when enabled.
  if (!drawInBlank_) return;
  QPainter painter(viewport());
  painter.save();
  PaintBlankRows(painter);
  painter.restore();
}

bool TFDBGrid::InBlankArea(const QPoint& pos) const {
  const int columns = model_->columnCount();
  if (columns == 0) return false;
  const int right = columnViewportPosition(columns - 1) + columnWidth(columns - 1);
  // The blank area lies below the last record row, above the viewport's bottom and left of the
  // last column's right edge.
  return pos.x() >= 0 && pos.x() < right && pos.y() >= UsedHeight() && pos.y() < viewport()->height();
}

void TFDBGrid::ClickInBlank(const QPoint& pos) {
  TDataSet* ds = DataSet();
  if (!ds) return;
  // The column under the click, or 0 when the click is past the columns.
  const int column = qMax(0, columnAt(pos.x()));
  if (ds->State() == dsInsert && !ds->Modified()) {
    // An untouched new record at the end stays; elsewhere it gives way.
    if (ds->InsertRow() >= ds->RecordCount()) {
      setCurrentIndex(model_->index(model_->ActiveModelRow(), column));
      return;
    }
    // An untouched insert in the middle is cancelled before the append.
    ds->Cancel();
  }
  // Appends only when the dataset can be modified, the grid is not read-only and insertion is
  // allowed.
  if (!ds->CanModify() || readOnly_ || !allowInsert_) return;
  ds->Append();
  // following_ keeps currentChanged from moving the dataset off the new record.
  following_ = true;
  setCurrentIndex(model_->index(model_->ActiveModelRow(), column));
  following_ = false;
}

void TFDBGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Tested on the geometry as it is before the view handles the press.
  const bool blank = InBlankArea(pos);
  QTableView::mousePressEvent(event);
  RunGuarded([&] {
    if (blank) {
      ClickInBlank(pos);
      return;
    }
    if (!multiSelect_ || event->button() != Qt::LeftButton) return;
    // The base press has already moved the dataset to the clicked row, so Ctrl-click toggles that
    // record; a plain left click clears the selection.
    if (event->modifiers() & Qt::ControlModifier)
      ToggleRecord();
    else
      UnselectAll();
  });
}

// --- titles --------------------------------------------------------------------------

void TFDBGrid::TitleClicked(int section) {
  TField* field = model_->FieldAt(section);
  if (!field) return;
  // The signal goes out before either the handler or the default sort.
  emit TitleButtonClick(field->FieldName());
  // An assigned OnTitleButtonClick replaces the default sort entirely.
  if (OnTitleButtonClick)
    OnTitleButtonClick(this, field);
  else
    DefaultTitleSort(field);
  // The header flips its own marker on a click; the order shown is ours.
  SetSortMarker(sortField_, sortAscending_);
}

void TFDBGrid::DefaultTitleSort(TField* field) {
  auto* cds = qobject_cast<TClientDataSet*>(DataSet());
  if (!cds) return;
  const QString name = field->FieldName();
  // Ascending unless the same field is already ascending: the first click sorts ascending, the
  // second descending, the third ascending again.
  const bool ascending = !(sortField_.compare(name, Qt::CaseInsensitive) == 0 && sortAscending_);
  if (ascending) {
    cds->SetIndexFieldNames(name);
  } else {
    cds->IndexDefs().Add(kDescendingIndex, name, ixDescending);
    // IndexFieldNames is emptied before IndexName is set, so the named descending index is the one
    // in force.
    cds->SetIndexFieldNames(QString());
    cds->SetIndexName(kDescendingIndex);
  }
  SetSortMarker(name, ascending);
}

void TFDBGrid::SetSortMarker(const QString& fieldName, bool ascending) {
  sortField_ = fieldName;
  sortAscending_ = ascending;
  // A field not shown as a column gives -1, and the indicator is hidden.
  const int column = fieldName.isEmpty() ? -1 : model_->ColumnOf(fieldName);
  horizontalHeader()->setSortIndicatorShown(column >= 0);
  if (column >= 0) horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// --- selection -----------------------------------------------------------------------

void TFDBGrid::SelectRecord() {
  TDataSet* ds = DataSet();
  const int row = model_->ActiveModelRow();
  // Records being inserted, or no current row, cannot be selected.
  if (!ds || row < 0 || ds->State() == dsInsert) return;
  const TBookmark mark = ds->GetBookmark();
  if (!mark.IsValid()) return;
  // Bookmarks are kept without duplicates; selectedRows_ holds the row numbers for painting.
  if (!selected_.contains(mark)) selected_ << mark;
  selectedRows_.insert(row);
  viewport()->update();
}

void TFDBGrid::UnselectRecord() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  selected_.removeAll(ds->GetBookmark());
  selectedRows_.remove(model_->ActiveModelRow());
  viewport()->update();
}

void TFDBGrid::ToggleRecord() {
  if (IsSelectedRecord())
    UnselectRecord();
  else
    SelectRecord();
}

void TFDBGrid::UnselectAll() {
  // No repaint when nothing is selected already.
  if (selected_.isEmpty() && selectedRows_.isEmpty()) return;
  selected_.clear();
  selectedRows_.clear();
  viewport()->update();
}

bool TFDBGrid::IsSelectedRecord() const {
  const TDataSet* ds = DataSet();
  // A record being inserted never counts as selected.
  return ds && ds->State() != dsInsert && selected_.contains(ds->GetBookmark());
}

void TFDBGrid::RowsChanged() { RemapSelection(); }

void TFDBGrid::RemapSelection() {
  TDataSet* ds = DataSet();
  // Runs only in browse state. remapping_ stops the row changes caused by the visits below from
  // starting another remap.
  if (remapping_ || selected_.isEmpty() || !ds || ds->State() != dsBrowse) return;
  // The rows of the selected records after a sort, a fetch or a delete:
  // visit each bookmark with the controls quiet and come back.
  remapping_ = true;
  RunGuarded([&] {
    QSet<int> rows;
    QList<TBookmark> kept;
    {
      // The inner scope closes both guards before selected_ and selectedRows_ are replaced.
      TControlsDisabled quiet(ds);
      TPositionKept back(ds);
      for (const TBookmark& mark : std::as_const(selected_)) {
        // Bookmarks that are no longer valid, such as those of deleted records, are dropped from
        // the selection.
        if (!ds->BookmarkValid(mark)) continue;
        ds->GotoBookmark(mark);
        kept << mark;
        rows.insert(ds->ActiveRow());
      }
    }
    selected_ = kept;
    selectedRows_ = rows;
  });
  remapping_ = false;
  viewport()->update();
}

}  // namespace vantor
