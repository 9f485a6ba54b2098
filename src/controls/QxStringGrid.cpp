/*
 * Keeps per-cell settings in hashes keyed by (column, row), beside the QTableWidget's own items,
 * and applies them at edit time through a private delegate. The delegate asks the grid for a
 * cell's check state, pick list, mask and alignment to choose its editor, and writes the editor's
 * text back through the model. Check cells keep text and check state in step both ways: SetCells
 * ticks the box from the text, and the itemChanged handler rewrites the text from the box. A
 * change of current cell goes through OnLeaveCell, which can refuse it, then OnEnterCell; Enter
 * can commit and move one cell right.
 */
#include "controls/QxStringGrid.h"

#include "platform/db/EditMask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace vantor {

// The editor of a cell follows the cell's settings: a drop-down of the
// captions of its pick list, a masked line edit, or a plain line edit.
class TStringAlignGrid::TDelegate : public QStyledItemDelegate {
public:
  explicit TDelegate(TStringAlignGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // A check cell gets no editor at all; its value changes only through its check state.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int col = index.column(), row = index.row();
    if (grid_->IsCheckCell(col, row)) return nullptr;
    // The cell's own list wins over its column's; an empty result means the cell gets a line edit
    // instead of a drop-down.
    const QStringList lines = grid_->PickListOf(col, row);
    if (!lines.isEmpty()) {
      auto* combo = new QComboBox(parent);
      // Editable, so a text outside the list can still be typed; NoInsert keeps such a text out of
      // the items. Only the caption part of each "caption<TAB>code" line is shown.
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      for (const QString& line : lines) combo->addItem(CaptionOfLine(line));
      // A choice is written into the cell at once, before the editor closes, and OnComboClick runs
      // only after that, so the handler already reads the new text through Cells.
      connect(combo, &QComboBox::activated, grid_, [this, combo, col, row](int) {
        grid_->SetCells(col, row, combo->currentText());
        if (grid_->OnComboClick) grid_->OnComboClick(col, row);
      });
      return combo;
    }
    auto* edit = new QLineEdit(parent);
    const QString mask = grid_->CellEditMask(col, row);
    // Only a non-empty mask is converted to a Qt input mask; a cell without a mask gets a free
    // line edit.
    if (!mask.isEmpty()) edit->setInputMask(TEditMask(mask).QtInputMask());
    // The editor shows the text with the cell's horizontal alignment; a cell without an item reads
    // as left aligned.
    edit->setAlignment(grid_->CellAlignment(col, row));
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
      combo->setCurrentText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
      edit->setText(text);
  }
  // A masked edit whose input is not yet acceptable stores its displayText, blanks and literals
  // included, so a partly typed value is kept as shown; otherwise text() is stored.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
      text = edit->hasAcceptableInput() || edit->inputMask().isEmpty() ? edit->text()
                                                                        : edit->displayText();
    model->setData(index, text, Qt::EditRole);
  }

private:
  TStringAlignGrid* grid_;
};

TStringAlignGrid::TStringAlignGrid(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new TDelegate(this));
  // Any click, key or double click opens the delegate's editor.
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTableWidget::currentCellChanged, this, &TStringAlignGrid::CellChanged);
  // Keeps a check cell's text equal to the value for its state: with values "Y;N", ticking writes
  // "Y" and clearing writes "N". The rewrite raises itemChanged again, but the text then already
  // matches, so it stops there.
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    const TCell cell{item->column(), item->row()};
    if (!checks_.contains(cell)) return;
    // Without a ';' the second value is empty, so clearing the box empties the text.
    const QStringList values = checks_.value(cell).split(QLatin1Char(';'));
    const QString wanted = item->checkState() == Qt::Checked ? values.value(0) : values.value(1);
    if (item->text() != wanted) item->setText(wanted);
  });
}

TStringAlignGrid::~TStringAlignGrid() = default;

QString TStringAlignGrid::Cells(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void TStringAlignGrid::SetCells(int col, int row, const QString& text) {
  // Writes outside the grid are dropped; an item is created only when a cell is first written.
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return;
  QTableWidgetItem* it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, col, it);
  }
  it->setText(text);
  // With checks "Y;N", writing "Y" ticks the box; writing "maybe" clears it, and the itemChanged
  // handler then turns the text into "N".
  if (checks_.contains({col, row}))
    it->setCheckState(text == checks_.value({col, row}).section(QLatin1Char(';'), 0, 0) ? Qt::Checked
                                                                                         : Qt::Unchecked);
}

void TStringAlignGrid::SetCellAlignment(int col, int row, Qt::Alignment alignment) {
  // SetCells creates the item the alignment is stored on; outside the grid no item is made and
  // nothing is set.
  if (!item(row, col)) SetCells(col, row, QString());
  // Vertical centring is always added; CellAlignment masks it off again.
  if (QTableWidgetItem* it = item(row, col)) it->setTextAlignment(alignment | Qt::AlignVCenter);
}

Qt::Alignment TStringAlignGrid::CellAlignment(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? Qt::Alignment(it->textAlignment()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
}

void TStringAlignGrid::SetColumnPickList(int col, const QStringList& lines) {
  if (lines.isEmpty()) columnPick_.remove(col);
  else columnPick_.insert(col, lines);
}

void TStringAlignGrid::SetCellPickList(int col, int row, const QStringList& lines) {
  if (lines.isEmpty()) cellPick_.remove({col, row});
  else cellPick_.insert({col, row}, lines);
}

QStringList TStringAlignGrid::PickListOf(int col, int row) const {
  const auto it = cellPick_.find({col, row});
  // A column without a list yields an empty list, which means no drop-down.
  return it != cellPick_.end() ? it.value() : columnPick_.value(col);
}

QString TStringAlignGrid::CaptionOfLine(const QString& line) {
  const int tab = line.indexOf(QLatin1Char('\t'));
  // "Yes<TAB>1" gives "Yes"; a line without a tab is its own caption.
  return tab >= 0 ? line.left(tab) : line;
}

void TStringAlignGrid::SetCellEditMask(int col, int row, const QString& editMask) {
  if (editMask.isEmpty()) masks_.remove({col, row});
  else masks_.insert({col, row}, editMask);
}

void TStringAlignGrid::SetCellCheck(int col, int row, const QString& values) {
  // Writing the cell's current text back applies the new check state at once, creating the item if
  // needed.
  checks_.insert({col, row}, values);
  SetCells(col, row, Cells(col, row));
}

void TStringAlignGrid::ResetCell(int col, int row) {
  cellPick_.remove({col, row});
  masks_.remove({col, row});
  checks_.remove({col, row});
  // takeItem detaches the item from the table, so deleting it frees it; the text goes with it,
  // while a column's pick list stays.
  delete takeItem(row, col);
}

void TStringAlignGrid::DeleteRow(int row) {
  // Settings of the rows below move up with them.
  const auto shift = [row](auto& hash) {
    std::remove_reference_t<decltype(hash)> moved;
    for (auto it = hash.begin(); it != hash.end(); ++it) {
      if (it.key().second == row) continue;
      const int r = it.key().second > row ? it.key().second - 1 : it.key().second;
      moved.insert({it.key().first, r}, it.value());
    }
    hash = moved;
  };
  shift(cellPick_);
  shift(masks_);
  shift(checks_);
  removeRow(row);
}

void TStringAlignGrid::AppendRow() { insertRow(rowCount()); }

void TStringAlignGrid::CommitEditor() {
  // An editor set with setIndexWidget is committed directly; the loop below covers the delegate's
  // own editor.
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    return;
  }
  // The delegate's editor is not an index widget; find the open one.
  for (QWidget* w : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) commitData(w);
}

void TStringAlignGrid::SelectCell(int col, int row) {
  setCurrentCell(row, col);
  // A check cell never opens an editor, even with AlwaysShowEditor.
  if (alwaysShowEditor_ && !IsCheckCell(col, row)) edit(currentIndex());
}

void TStringAlignGrid::CellChanged(int row, int col, int prevRow, int prevCol) {
  // Setting the cell back below raises currentCellChanged again; this flag keeps that second call
  // from asking OnLeaveCell once more.
  if (moving_) return;
  // A previous position of -1 (nothing was current yet) skips OnLeaveCell.
  if (prevRow >= 0 && prevCol >= 0 && OnLeaveCell && !OnLeaveCell(prevCol, prevRow)) {
    moving_ = true;
    setCurrentCell(prevRow, prevCol);
    moving_ = false;
    return;
  }
  if (row >= 0 && col >= 0) {
    if (OnEnterCell) OnEnterCell(col, row);
    if (alwaysShowEditor_ && !IsCheckCell(col, row)) edit(currentIndex());
  }
}

void TStringAlignGrid::keyPressEvent(QKeyEvent* event) {
  // A key OnGridKey handles never reaches the grid.
  if (OnGridKey && OnGridKey(event->key(), event->modifiers())) return;
  // With AutoEditNextCell, Enter commits the open editor and moves one cell right; in the last
  // column it falls through to the table's default handling.
  if (autoEditNextCell_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    CommitEditor();
    const int col = currentColumn(), row = currentRow();
    if (col + 1 < columnCount()) {
      SelectCell(col + 1, row);
      return;
    }
  }
  QTableWidget::keyPressEvent(event);
}

}  // namespace vantor
